#include "azwpdfeng.h"

AzwPdfEng::~AzwPdfEng()
{
    StopAndWait();
}

// Every name a reader's library gives a book of this family: the newer format's (azw3), the
// old device name (prc) and the plain one (mobi), besides azw.
const wchar_t *AzwPdfEng::GetSourceExtensions() const
{
    return L"azw;azw3;mobi;prc";
}

const wchar_t *AzwPdfEng::GetTargetExtension() const
{
    return L"pdf";
}

const wchar_t *AzwPdfEng::GetFilterText() const
{
    return L"Books (*.azw;*.azw3;*.mobi;*.prc)\0*.azw;*.azw3;*.mobi;*.prc\0"
           L"AZW books (*.azw)\0*.azw\0"
           L"AZW3 books (*.azw3)\0*.azw3\0"
           L"MOBI books (*.mobi)\0*.mobi\0"
           L"PRC books (*.prc)\0*.prc\0";
}
