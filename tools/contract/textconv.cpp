/*
 * Converts between UTF-8 and wide strings, with wchar_t of 16 or 32 bits. FromUtf8 and IsUtf8
 * refuse input that has any malformed byte, while WidePath keeps such bytes as escape units that
 * PathBytes turns back into the same bytes. A string from WidePath should go back through
 * PathBytes: ToUtf8 would write U+FFFD in place of each escape.
 */
#include "textconv.h"

#include <cstdint>

namespace {

void AppendWide(std::wstring &out, char32_t cp)
{
    if constexpr (sizeof(wchar_t) == 2) {
        if (cp >= 0x10000) {
            // For example U+1F600 leaves 0xF600, whose upper bits 0x3D give 0xD83D and whose lower
            // ten bits 0x200 give 0xDE00.
            cp -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (cp >> 10));
            out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
            return;
        }
    }
    out += static_cast<wchar_t>(cp);
}

constexpr char32_t kReplacement = 0xFFFD;

// The first code point of well-formed UTF-8 at bytes[i], and its length in bytes; a length
// of 0 when the bytes there are not well-formed.
size_t DecodeOne(std::string_view bytes, size_t i, char32_t &cp)
{
    const auto lead = static_cast<uint8_t>(bytes[i]);
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    size_t extra;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
        // A continuation byte (0x80 to 0xBF) or 0xF8 and above cannot start a sequence.
        return 0;
    }
    // The last byte needed is at i + extra, so a sequence cut off by the end of the text is
    // malformed.
    if (i + extra >= bytes.size())
        return 0;
    for (size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<uint8_t>(bytes[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    // The minimum refuses overlong forms: C0 AF would give 0x2F, which one byte can hold. Refusing
    // surrogates also keeps the path escapes unambiguous: ED B2 80 would otherwise decode to
    // 0xDC80, the escape for the single byte 80.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return extra + 1;
}

// Walks well-formed UTF-8, handing each code point on; false at the first
// byte that is not.
template <typename Sink> bool DecodeUtf8(std::string_view bytes, Sink &&sink)
{
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const size_t length = DecodeOne(bytes, i, cp);
        if (length == 0)
            return false;
        sink(cp);
        i += length;
    }
    return true;
}

// The code units that stand for bytes outside well-formed UTF-8 in a path.
constexpr char32_t kByteEscape = 0xDC00;
// Bytes below 0x80 always decode, so escapes run only from 0xDC80 to 0xDCFF.
constexpr bool IsByteEscape(char32_t cp)
{
    return cp >= kByteEscape + 0x80 && cp <= kByteEscape + 0xFF;
}

} // namespace

void AppendUtf8(std::string &out, char32_t cp)
{
    // Surrogates and values past the last code point have no UTF-8 form and become U+FFFD.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // For example U+20AC gives E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

// UTF-16 pairs joined where wchar_t is 16 bits; each code point handed on.
template <typename Sink> void WalkWide(std::wstring_view text, Sink &&sink)
{
    for (size_t i = 0; i < text.size(); ++i) {
        auto cp = static_cast<char32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
                const auto low = static_cast<char32_t>(text[i + 1]);
                // A half without its partner is handed on as it is; in a path, a lone low half may
                // be an escape.
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        sink(cp);
    }
}

} // namespace

std::wstring WidePath(std::string_view bytes)
{
    std::wstring out;
    // Enough for any input, as no sequence makes more wide units than it has bytes.
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const size_t length = DecodeOne(bytes, i, cp);
        if (length == 0) {
            // Only one byte is escaped before decoding tries again, so 61 FF 62 becomes 'a',
            // 0xDCFF, 'b', and a cut-off E2 82 becomes two escapes.
            out += static_cast<wchar_t>(kByteEscape + static_cast<uint8_t>(bytes[i]));
            ++i;
            continue;
        }
        AppendWide(out, cp);
        i += length;
    }
    return out;
}

std::string PathBytes(std::wstring_view path)
{
    std::string out;
    out.reserve(path.size());
    WalkWide(path, [&out](char32_t cp) {
        // This test has to come before AppendUtf8, which would replace the escape with U+FFFD and
        // lose the byte.
        if (IsByteEscape(cp))
            out += static_cast<char>(cp - kByteEscape);
        else
            AppendUtf8(out, cp);
    });
    return out;
}

std::string ToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    WalkWide(text, [&out](char32_t cp) { AppendUtf8(out, cp); });
    return out;
}

std::optional<std::wstring> FromUtf8(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    // A malformed byte discards what was converted before it; empty input gives an empty string,
    // not nullopt.
    if (!DecodeUtf8(bytes, [&out](char32_t cp) { AppendWide(out, cp); }))
        return std::nullopt;
    return out;
}

bool IsUtf8(std::string_view bytes)
{
    return DecodeUtf8(bytes, [](char32_t) {});
}
