/*
 * Builds and takes apart paths as text; MakeTempPath alone creates something on disk. The
 * functions that build a path join its pieces with the platform's separator and pass the result
 * through Fitted, so their callers have one failure to test for, an empty string. MakeTempPath
 * starts from WorkspaceFolder, and MakeTargetPath uses NameOfPath and ChangeExtension.
 * ChangeExtension edits in place without checking the length, which is left to its caller.
 */
#include "pathrules.h"

#include "platform.h"
#include "quilloraeng.h"

#include <string>

namespace {

// A slash everywhere; a backslash only where it separates (Windows): on POSIX it is a
// character of a file's name like any other.
constexpr bool IsSeparator(wchar_t c)
{
    return c == L'/' || c == platform::kSeparator;
}

// Letters outside A to Z stay as they are, so the result does not depend on the locale.
constexpr wchar_t AsciiLower(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c;
}

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

std::wstring Fitted(std::wstring path)
{
    return platform::PathFits(path) ? path : std::wstring();
}

} // namespace

std::wstring WorkspaceFolder()
{
    const std::wstring appData = platform::AppDataFolder();
    // Without this test the result would be a folder directly under the root.
    if (appData.empty())
        return {};
    return Fitted(appData + platform::kSeparator + L"Quillora");
}

std::wstring MakeTempPath(std::wstring_view prefix)
{
    const std::wstring folder = WorkspaceFolder();
    if (folder.empty())
        return {};
    // Whether it already exists or cannot be made does not matter here: the
    // file operations on the result find out.
    platform::CreateFolder(folder);
    std::wstring path = folder;
    path += platform::kSeparator;
    path += prefix;
    // The count is signed, so a minus sign may follow the prefix.
    path += std::to_wstring(platform::TickCount());
    return Fitted(std::move(path));
}

std::wstring GetToolPath(std::wstring_view fileName)
{
    std::wstring path = platform::ModuleFileName();
    const size_t cut = path.rfind(platform::kSeparator);
    if (cut != std::wstring::npos)
        path.resize(cut);
    path += platform::kSeparator;
    path += L"core";
    path += platform::kSeparator;
    path += fileName;
    return Fitted(std::move(path));
}

std::wstring MakeTargetPath(const QuilloraEng &engine, std::wstring_view folder,
                            std::wstring_view sourcePath)
{
    // "/out//" becomes "/out", so the join below adds the one separator.
    while (folder.size() >= 2 && folder.back() == platform::kSeparator)
        folder.remove_suffix(1);
    std::wstring path(folder);
    path += platform::kSeparator;
    path += NameOfPath(sourcePath);
    ChangeExtension(path, engine.GetTargetExtension());
    return Fitted(std::move(path));
}

void ChangeExtension(std::wstring &path, const wchar_t *extension)
{
    const size_t dot = path.rfind(L'.');
    const size_t separator = path.rfind(platform::kSeparator);
    // A dot before the last separator belongs to a folder: "/v1.2/book" has no extension to cut
    // and only gains one.
    if (dot != std::wstring::npos && (separator == std::wstring::npos || separator < dot)) {
        if (extension && EqualsIgnoringCase(std::wstring_view(path).substr(dot + 1), extension))
            return;
        path.resize(dot);
    }
    if (extension && *extension) {
        path += L'.';
        path += extension;
    }
}

bool IsAbsolutePath(std::wstring_view path)
{
#ifdef _WIN32
    // "C:book" is not absolute: without the separator it depends on the drive's current folder.
    return path.starts_with(L"\\\\") ||
           (path.size() >= 3 && path[1] == L':' && IsSeparator(path[2]));
#else
    return path.starts_with(L'/');
#endif
}

std::wstring FolderOfPath(std::wstring_view path)
{
    // A separator in the last position is never the split point.
    for (size_t i = path.size() < 2 ? 0 : path.size() - 1; i-- > 0;) {
        if (IsSeparator(path[i]))
            return std::wstring(path.substr(0, i));
    }
    return {};
}

std::wstring NameOfPath(std::wstring_view path)
{
    // "/a/b" gives "b"; a path that ends in a separator gives an empty name.
    for (size_t i = path.size(); i-- > 0;) {
        if (IsSeparator(path[i]))
            return std::wstring(path.substr(i + 1));
    }
    return std::wstring(path);
}
