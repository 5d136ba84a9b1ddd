/*
 * Decides which addresses in a book's HTML and CSS may stay, and decodes data: addresses. An
 * address is first normalised as a URL parser would read it, so the checks see what a renderer
 * sees. isContainedUrl then sorts by scheme and walks relative paths segment by segment.
 * keepsAddress adds the verdict of an optional PictureGuard, and filterSrcset applies keepsAddress
 * to a whole list. Links to follow are judged by isDangerousLink, which looks for backslashes and
 * certain schemes instead of containment.
 */
#include "urlpolicy.h"

#include "pictureguard.h"
#include "textcodec.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace m2h {

namespace {

bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSpaceOrControl(char c)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and count
    // as controls, cutting UTF-8 text at the ends.
    return static_cast<unsigned char>(c) <= 0x20;
}

// URL parsers drop tabs and newlines anywhere and trim spaces and controls at both ends.
std::string normalise(std::string_view url)
{
    size_t begin = 0;
    size_t end = url.size();
    while (begin < end && isSpaceOrControl(url[begin]))
        ++begin;
    while (end > begin && isSpaceOrControl(url[end - 1]))
        --end;
    std::string out;
    for (size_t i = begin; i < end; ++i) {
        if (url[i] != '\t' && url[i] != '\n' && url[i] != '\r')
            out += url[i];
    }
    return out;
}

// Gives the scheme in lower case without its colon, or nothing when a character that a scheme
// cannot hold comes before the first colon. "a/b:c" therefore has none, while "C:/x" has the
// scheme "c" and so is not taken for a relative path.
std::optional<std::string> scheme(std::string_view url)
{
    if (url.empty() || !isAsciiAlpha(url[0]))
        return std::nullopt;
    for (size_t i = 1; i < url.size(); ++i) {
        const char c = url[i];
        if (c == ':')
            return toLower(url.substr(0, i));
        if (!isAsciiAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    return std::nullopt;
}

// Decodes once and does not look at its own output again: "%2e%2e" gives "..", but "%252e" gives
// "%2e". A percent sign without two hexadecimal digits after it stays as written.
std::string percentDecode(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Skips what is not of the alphabet (spaces, line ends) and stops at the padding.
std::string base64Decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+' || c == '-')
            value = 62;
        else if (c == '/' || c == '_')
            value = 63;
        else if (c == '=')
            break;
        if (value < 0)
            continue;
        // Four letters of 6 bits fill 24 bits, which come out as three bytes, highest first.
        bits = bits << 6 | uint32_t(value);
        if (++count == 4) {
            out += char(bits >> 16);
            out += char(bits >> 8);
            out += char(bits);
            bits = 0;
            count = 0;
        }
    }
    // A short last group holds whole bytes and spare low bits: three letters are 18 bits, two
    // bytes and 2 spare; two letters are 12 bits, one byte and 4 spare. "TWE=" thus gives "Ma". A
    // single letter left over gives nothing.
    if (count == 3) {
        out += char(bits >> 10);
        out += char(bits >> 2);
    } else if (count == 2) {
        out += char(bits >> 4);
    }
    return out;
}

// Follows the depth below the output folder. "a/../b" goes 1, 0, 1 and passes; "a/../../b" reaches
// -1 and fails at that point, even though a later segment would come back up.
bool isContainedPath(std::string_view path)
{
    int depth = 0;
    size_t start = 0;
    // The test is <= so that the piece after a final slash, or an empty path, is still taken as a
    // segment; an empty one leaves the depth alone.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos)
            slash = path.size();
        // Renderers may treat encoded dots as dots, so judge the decoded segment.
        const std::string segment = percentDecode(path.substr(start, slash - start));
        // The path was split at plain slashes, so one found here was percent-encoded. A renderer
        // that decodes it would see more segments than were counted, as in "..%2F..".
        if (segment.find('/') != std::string::npos || segment.find('\\') != std::string::npos)
            return false;
        if (segment == "..") {
            if (--depth < 0)
                return false;
        } else if (!segment.empty() && segment != ".") {
            ++depth;
        }
        start = slash + 1;
    }
    return true;
}

} // namespace

bool isContainedUrl(std::string_view rawUrl)
{
    const std::string url = normalise(rawUrl);
    if (url.empty() || url[0] == '#')
        return true;
    // Backslashes count as slashes for web addresses, so "\\host" means "//host".
    if (url.find('\\') != std::string::npos)
        return false;
    if (const auto s = scheme(url)) {
        if (*s != "data")
            return false;
        // SVG pictures can pull in other files; plain bitmaps cannot.
        return startsWithNoCase(url, "data:image/") && !startsWithNoCase(url, "data:image/svg");
    }
    // Covers both a path from the file system's root and "//host", which names another machine.
    if (url[0] == '/')
        return false;
    // Dots in a query or fragment do not climb, so only the part before them is walked. Without
    // either, pathEnd is npos and substr takes the whole address.
    const size_t pathEnd = url.find_first_of("?#");
    return isContainedPath(std::string_view(url).substr(0, pathEnd));
}

std::optional<std::string> dataUrlContent(std::string_view rawUrl)
{
    const std::string url = normalise(rawUrl);
    const size_t comma = url.find(',');
    if (scheme(url) != "data" || comma == std::string::npos)
        return std::nullopt;
    // The percent signs go first, since base64 letters may themselves be escaped, such as "%2B"
    // for "+".
    const std::string content = percentDecode(std::string_view(url).substr(comma + 1));
    if (toLower(std::string_view(url).substr(0, comma)).ends_with(";base64"))
        return base64Decode(content);
    return content;
}

// An address without a scheme and a web address both pass here, unlike in isContainedUrl, unless
// they hold a backslash.
bool isDangerousLink(std::string_view rawUrl)
{
    const std::string url = normalise(rawUrl);
    if (url.find('\\') != std::string::npos)
        return true;
    const auto s = scheme(url);
    return s && (*s == "javascript" || *s == "vbscript" || *s == "file" || *s == "data");
}

// `url` changes only when the result is true and a guard is given; on refusal it is left as it
// came.
bool keepsAddress(std::string &url, PictureGuard *pictures)
{
    if (!isContainedUrl(url))
        return false;
    if (!pictures)
        return true;
    std::optional<std::string> address = pictures->address(url);
    if (!address)
        return false;
    url = std::move(*address);
    return true;
}

std::string filterSrcset(std::string_view srcset, PictureGuard *pictures)
{
    std::vector<std::string> kept;
    size_t i = 0;
    auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    };
    while (i < srcset.size()) {
        while (i < srcset.size() && (isSpace(srcset[i]) || srcset[i] == ','))
            ++i;
        if (i >= srcset.size())
            break;
        const size_t urlStart = i;
        // The address runs to white space, not to a comma, because data: addresses have commas
        // inside. Commas at its very end close the candidate: in "a.png, b.png 2x" the first
        // address is read as "a.png," and gets no descriptor.
        while (i < srcset.size() && !isSpace(srcset[i]))
            ++i;
        std::string_view url = srcset.substr(urlStart, i - urlStart);
        bool endsCandidate = false;
        while (!url.empty() && url.back() == ',') {
            url.remove_suffix(1);
            endsCandidate = true;
        }
        std::string descriptor;
        if (!endsCandidate) {
            // Descriptors run to the next comma outside parentheses.
            int parens = 0;
            const size_t descStart = i;
            while (i < srcset.size() && (srcset[i] != ',' || parens > 0)) {
                if (srcset[i] == '(')
                    ++parens;
                else if (srcset[i] == ')' && parens > 0)
                    --parens;
                ++i;
            }
            // The loop above stopped on the comma, which the next turn skips. Trimming leaves "2x"
            // from " 2x ", ready to be joined with one space.
            descriptor = normalise(srcset.substr(descStart, i - descStart));
        }
        if (std::string candidate(url); !candidate.empty() && keepsAddress(candidate, pictures)) {
            if (!descriptor.empty())
                candidate += ' ' + descriptor;
            kept.push_back(candidate);
        }
    }
    std::string out;
    for (const auto &candidate : kept) {
        if (!out.empty())
            out += ", ";
        out += candidate;
    }
    return out;
}

} // namespace m2h
