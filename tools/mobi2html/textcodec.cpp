/*
 * Turns book text into UTF-8 and gives the small string helpers that HTML and address handling
 * share. toUtf8 tests the whole text and hands it to cp1252ToUtf8 when the test fails. The case
 * and space helpers know ASCII alone, so the bytes of longer UTF-8 sequences pass through them
 * unchanged. No state is kept between calls.
 */
#include "textcodec.h"

#include "textconv.h"

#include <array>

namespace m2h {

namespace {

// CP1252 differs from Latin-1 only in 0x80-0x9F; zero marks bytes it leaves undefined.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

std::string cp1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else if (c < 0xA0) {
            // The table starts at byte 0x80, so 0x80 reads entry 0 and gives U+20AC, while 0x81
            // reads a zero and becomes U+FFFD.
            const char16_t mapped = kCp1252High[c - 0x80];
            AppendUtf8(out, mapped ? mapped : 0xFFFD);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::string toUtf8(std::string_view text)
{
    // A single invalid sequence sends the whole text through CP1252, valid sequences included;
    // encodings are not mixed within one text.
    return IsUtf8(text) ? std::string(text) : cp1252ToUtf8(text);
}

std::string escapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string toLower(std::string_view text)
{
    std::string out(text);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    // The prefix itself is compared as given, so it must be in lower case or it cannot match.
    return text.size() >= prefix.size() && toLower(text.substr(0, prefix.size())) == prefix;
}

// The result is a view into the caller's characters and lasts no longer than they do.
std::string_view trimSpace(std::string_view text)
{
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace m2h
