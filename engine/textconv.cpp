/*
 * Converts between wide strings and UTF-8, one code point at a time. Incoming bytes go through a
 * single strict decoder that hands code points to a sink: FromUtf8 collects them as wide
 * characters and IsUtf8 drops them, so both accept exactly the same input. The other direction is
 * lenient: ToUtf8 joins surrogate pairs where wchar_t is two bytes wide, and AppendUtf8 writes
 * U+FFFD for a value that is no valid code point.
 */
#include "textconv.h"

#include <cstdint>

namespace {

void AppendWide(std::wstring &out, char32_t cp)
{
    if constexpr (sizeof(wchar_t) == 2) {
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here; its upper ten bits give 0xD83D and its lower ten 0xDE00.
            cp -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (cp >> 10));
            out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
            return;
        }
    }
    out += static_cast<wchar_t>(cp);
}

constexpr char32_t kReplacement = 0xFFFD;

// Walks well-formed UTF-8, handing each code point on; false at the first
// byte that is not.
template <typename Sink> bool DecodeUtf8(std::string_view bytes, Sink &&sink)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<uint8_t>(bytes[i]);
        if (lead < 0x80) {
            sink(char32_t(lead));
            ++i;
            continue;
        }
        size_t extra;
        char32_t cp;
        char32_t minimum;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        // The last continuation byte must lie inside the data: a lone C3 gives 0 + 1 >= 1 and
        // fails before the loop can read past the end.
        if (i + extra >= bytes.size())
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<uint8_t>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        // Refuses spellings longer than needed: C0 80 decodes to 0, below the 0x80 that two bytes
        // must reach.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        sink(cp);
        i += extra + 1;
    }
    return true;
}

} // namespace

void AppendUtf8(std::string &out, char32_t cp)
{
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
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

std::string ToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto cp = static_cast<char32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            // A high surrogate without a low one after it stays as it is, and AppendUtf8 replaces
            // it.
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
                const auto low = static_cast<char32_t>(text[i + 1]);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::optional<std::wstring> FromUtf8(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    // Characters before a bad byte are already in out by then; returning nullopt drops them, so no
    // caller gets half a text.
    if (!DecodeUtf8(bytes, [&out](char32_t cp) { AppendWide(out, cp); }))
        return std::nullopt;
    return out;
}

bool IsUtf8(std::string_view bytes)
{
    return DecodeUtf8(bytes, [](char32_t) {});
}
