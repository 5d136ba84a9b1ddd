/*
 * Tells callers which books the engine takes and what it makes. The extension list and the dialog
 * filter both derive from one table, so a new row reaches both. Each is built once, on first use,
 * and its pointer stays good until the program's statics are destroyed.
 */
#include "azwpdfeng.h"

#include <string>

namespace {

constexpr BookKind kBookKinds[] = {
    {L"azw", L"AZW"},
    {L"azw3", L"AZW3"},
    {L"mobi", L"MOBI"},
    {L"prc", L"PRC"},
};

// Every kind's extension after prefix, separated by ";".
std::wstring JoinedExtensions(std::wstring_view prefix)
{
    // With the prefix "*." this gives "*.azw;*.azw3;*.mobi;*.prc".
    std::wstring joined;
    for (const BookKind &kind : kBookKinds)
        joined += (joined.empty() ? L"" : L";") + std::wstring(prefix) + kind.Extension;
    return joined;
}

} // namespace

std::span<const BookKind> BookKinds()
{
    return kBookKinds;
}

AzwPdfEng::~AzwPdfEng()
{
    StopAndWait();
}

const wchar_t *AzwPdfEng::GetSourceExtensions() const
{
    static const std::wstring extensions = JoinedExtensions(L"");
    return extensions.c_str();
}

const wchar_t *AzwPdfEng::GetTargetExtension() const
{
    return L"pdf";
}

const wchar_t *AzwPdfEng::GetFilterText() const
{
    // "Books (*.azw;...)\0*.azw;...\0AZW books (*.azw)\0*.azw\0...", and the string's own end
    // makes the empty one that closes the list.
    static const std::wstring filter = [] {
        const auto entry = [](const std::wstring &description, const std::wstring &patterns) {
            // The NULs are added as single characters: a literal holding one would be cut off
            // there.
            return description + L" (" + patterns + L")" + L'\0' + patterns + L'\0';
        };
        std::wstring text = entry(L"Books", JoinedExtensions(L"*."));
        for (const BookKind &kind : kBookKinds)
            text +=
                entry(kind.Name + std::wstring(L" books"), L"*." + std::wstring(kind.Extension));
        return text;
    }();
    return filter.c_str();
}
