#include "htmlfixup.h"

#include "gifjpeg.h"
#include "parallelfor.h"
#include "pathrules.h"
#include "platform.h"
#include "textconv.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSrcOpening = "src=\"";

// Left to right, going on after each replacement.
void ReplaceAll(std::string &text, std::string_view from, std::string_view to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Picture values use either separator; the file system gets its own.
std::wstring ToFileSystemSeparators(std::wstring path)
{
    std::replace_if(
        path.begin(), path.end(), [](wchar_t c) { return c == L'/' || c == L'\\'; },
        platform::kSeparator);
    return path;
}

// The HTML was once read and written as text files by the Windows C runtime,
// which leaves every line end, LF or CR LF, as CR LF. Elsewhere the bytes go
// through as they are.
std::string WithTextFileLineEnds(std::string text)
{
#ifdef _WIN32
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
#else
    return text;
#endif
}

// std::filesystem speaks UTF-16 on Windows and the engine's UTF-8 elsewhere.
fs::path::string_type ToNative(const std::wstring &path)
{
#ifdef _WIN32
    return path;
#else
    return ToUtf8(path);
#endif
}

std::optional<std::wstring> FromNative(const fs::path::string_type &name)
{
#ifdef _WIN32
    return name;
#else
    return FromUtf8(name);
#endif
}

std::wstring AsciiLowerCase(std::wstring text)
{
    for (wchar_t &c : text) {
        if (c >= L'A' && c <= L'Z')
            c = wchar_t(c - L'A' + L'a');
    }
    return text;
}

template <typename Char>
bool EqualsIgnoringAsciiCase(std::basic_string_view<Char> a, std::basic_string_view<Char> b)
{
    const auto lower = [](Char c) { return (c >= 'A' && c <= 'Z') ? Char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](Char x, Char y) { return lower(x) == lower(y); });
}

// The pictures were made for a file system that ignores letter case: when the
// exact name is missing, a file in the same folder whose name differs only in
// case stands in. Of several, the first in sorted order, so runs agree.
std::wstring FindIgnoringCase(const std::wstring &path)
{
    if (platform::FindFirstEntry(path))
        return path;
    const std::wstring folder = FolderOfPath(path);
    const fs::path::string_type wanted = ToNative(NameOfPath(path));
    if (folder.empty() || wanted.empty())
        return path;

    std::optional<fs::path::string_type> best;
    std::error_code error;
    for (fs::directory_iterator it(ToNative(folder), error), end; !error && it != end;
         it.increment(error)) {
        fs::path::string_type name = it->path().filename().native();
        if (EqualsIgnoringAsciiCase<fs::path::value_type>(name, wanted) && (!best || name < *best))
            best = std::move(name);
    }
    if (!best)
        return path;
    const std::optional<std::wstring> name = FromNative(*best);
    return name ? folder + platform::kSeparator + *name : path;
}

// A picture path from the book must not lead out of the HTML folder: no
// absolute path, no drive, no ".." step.
bool StaysInFolder(std::wstring_view relative)
{
    if (relative.empty() || relative[0] == L'/' || relative[0] == L'\\' ||
        relative.find(L':') != std::wstring_view::npos)
        return false;
    size_t start = 0;
    for (;;) {
        const size_t end = relative.find_first_of(L"/\\", start);
        if (relative.substr(start, end - start) == L"..")
            return false;
        if (end == std::wstring_view::npos)
            return true;
        start = end + 1;
    }
}

} // namespace

std::wstring FixupHtmlImages(const std::wstring &htmlPath, const std::function<bool()> &stopped)
{
    const std::wstring folder = FolderOfPath(htmlPath);
    const std::wstring newPath = folder + platform::kSeparator + L"new_" + NameOfPath(htmlPath);

    // Unreadable input: no new file, which the caller takes as failure.
    std::optional<std::string> html = platform::ReadWholeFile(htmlPath);
    if (!html)
        return newPath;

    std::vector<std::string> gifs;
    RewriteGifReferences(*html, gifs);
    ConvertGifPictures(folder, gifs, stopped);
    if (!(stopped && stopped()))
        platform::WriteWholeFile(newPath, WithTextFileLineEnds(std::move(*html)));
    return newPath;
}

void RewriteGifReferences(std::string &html, std::vector<std::string> &gifs)
{
    size_t position = 0;
    for (;;) {
        const size_t opening = html.find(kSrcOpening, position);
        if (opening == std::string::npos)
            return;
        const size_t start = opening + kSrcOpening.size();
        const size_t closing = html.find('"', start);
        if (closing == std::string::npos)
            return;
        position = start;

        std::string value = html.substr(start, closing - start);
        ReplaceAll(value, ".GIF", ".gif");
        // A value that is not UTF-8 cannot be split into folder and name, so
        // it stays as the book has it.
        if (value.find(".gif") == std::string::npos || !FromUtf8(value))
            continue;

        std::string newValue = PrefixFileName(value);
        ReplaceAll(newValue, ".gif", ".jpg");
        html.replace(start, closing - start, newValue);
        gifs.push_back(std::move(value));
        position = start + newValue.size() + 1;
    }
}

std::string PrefixFileName(const std::string &value)
{
    const std::optional<std::wstring> wide = FromUtf8(value);
    if (!wide)
        return value;
    // An address in the book may separate its folders with backslashes on any platform.
    const size_t cut = wide->find_last_of(L"/\\");
    std::wstring prefixed =
        cut == std::wstring::npos || cut == 0 ? L"" : wide->substr(0, cut) + L'/';
    prefixed += L"__";
    prefixed += cut == std::wstring::npos ? *wide : wide->substr(cut + 1);
    return ToUtf8(prefixed);
}

void ConvertGifPictures(const std::wstring &htmlFolder, const std::vector<std::string> &gifs,
                        const std::function<bool()> &stopped)
{
    // Copies that write one JPEG (a picture referenced twice, or names that a
    // file system may take as one) are made by one thread, in list order; the
    // same copy asked for twice is made once, since it comes out the same.
    struct Copy
    {
        std::wstring gif; // relative to the HTML folder, as the book names it
        std::wstring jpeg;
    };
    std::vector<std::vector<Copy>> groups;
    std::map<std::wstring, size_t> groupOfJpeg;
    std::set<std::pair<std::wstring, std::wstring>> asked;
    for (const std::string &value : gifs) {
        std::string target = value;
        ReplaceAll(target, ".gif", ".jpg");
        const std::optional<std::wstring> source = FromUtf8(value);
        const std::optional<std::wstring> jpeg = FromUtf8(PrefixFileName(target));
        if (!source || !jpeg || !StaysInFolder(*source))
            continue;
        Copy copy{htmlFolder + platform::kSeparator + ToFileSystemSeparators(*source),
                  htmlFolder + platform::kSeparator + ToFileSystemSeparators(*jpeg)};
        if (!asked.emplace(copy.gif, copy.jpeg).second)
            continue;
        const auto [at, added] = groupOfJpeg.emplace(AsciiLowerCase(copy.jpeg), groups.size());
        if (added)
            groups.emplace_back();
        groups[at->second].push_back(std::move(copy));
    }

    // Whether a copy was made goes no further: a missing picture only leaves a gap in the
    // book. A stop is looked for before each picture and all through its conversion, so that
    // the pictures under way end within moments, and the rest drain at once.
    ParallelFor(groups.size(), [&](size_t index) {
        for (const Copy &copy : groups[index]) {
            if (stopped && stopped())
                return;
            SaveGifAsJpeg(FindIgnoringCase(copy.gif), copy.jpeg, stopped);
        }
    });
}
