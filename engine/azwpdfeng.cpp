#include "azwpdfeng.h"

AzwPdfEng::~AzwPdfEng() { StopAndWait(); }

const wchar_t *AzwPdfEng::GetSourceExtensions() const { return L"azw"; }

const wchar_t *AzwPdfEng::GetTargetExtension() const { return L"pdf"; }

const wchar_t *AzwPdfEng::GetFilterText() const { return L"Files (*.azw)\0*.azw\0"; }
