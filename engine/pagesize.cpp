/*
 * Converts paper lengths between text and whole tenths of a millimetre, and looks up named page
 * sizes in one constant table. Parsing works on integers throughout, so no rounding enters. Both
 * lookups scan the table in order and return a pointer into it, or null when nothing matches.
 */
#include "pagesize.h"

#include <array>
#include <limits>

namespace {

constexpr PaperLength Tenths(int32_t tenths)
{
    return PaperLength::FromTenths(tenths);
}

// Tenths hold the inch formats exactly: 8.5 in is 215.9 mm, stored as 2159.
constexpr std::array kNamedSizes{
    NamedPageSize{"a4", "A4", {Tenths(2100), Tenths(2970)}},
    NamedPageSize{"a5", "A5", {Tenths(1480), Tenths(2100)}},
    NamedPageSize{"letter", "US Letter", {Tenths(2159), Tenths(2794)}},
    NamedPageSize{"legal", "US Legal", {Tenths(2159), Tenths(3556)}},
    NamedPageSize{"6x9", "6 \u00d7 9 in", {Tenths(1524), Tenths(2286)}},
};

// Folds ASCII letters only, whatever the locale.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// Takes digits with at most one decimal place; a sign, a space or a second point yields nothing.
std::optional<PaperLength> PaperLength::Parse(std::string_view text)
{
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // Refuses "", ".5" and "5.".
    if (whole.empty() || (point != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    // "215.90" says no more than "215.9".
    while (fraction.size() > 1 && fraction.back() == '0')
        fraction.remove_suffix(1);
    // Trailing zeros are gone by now, so "215.95" fails here while "215.00" passes as "0".
    if (fraction.size() > 1)
        return std::nullopt;

    int64_t tenths = 0;
    for (const char c : whole) {
        if (!IsDigit(c))
            return std::nullopt;
        tenths = tenths * 10 + (c - '0');
        if (tenths * 10 > std::numeric_limits<int32_t>::max())
            return std::nullopt;
    }
    // For "215.9", 215 becomes 2150, and the fraction makes it 2159.
    tenths *= 10;
    if (!fraction.empty()) {
        if (!IsDigit(fraction[0]))
            return std::nullopt;
        tenths += fraction[0] - '0';
    }
    return PaperLength(int32_t(tenths));
}

std::string PaperLength::ToString() const
{
    std::string text = std::to_string(m_tenths / 10);
    if (!IsWholeMillimetres()) {
        if (m_tenths < 0 && m_tenths > -10)
            text.insert(0, 1, '-'); // -0.5: the whole part alone has lost the sign
        text += '.';
        // The remainder takes the sign of m_tenths: -2159 % 10 is -9, negated to print "-215.9".
        text += char('0' + (m_tenths < 0 ? -(m_tenths % 10) : m_tenths % 10));
    }
    return text;
}

std::span<const NamedPageSize> NamedPageSizes()
{
    return kNamedSizes;
}

// The pointer stays valid for the program's life, as the table is static.
const NamedPageSize *FindNamedPageSize(std::string_view name)
{
    for (const NamedPageSize &named : kNamedSizes)
        if (SameNameIgnoringCase(named.Name, name))
            return &named;
    return nullptr;
}

const NamedPageSize *NamedPageSizeOf(const PageSize &size)
{
    for (const NamedPageSize &named : kNamedSizes)
        if (named.Size == size)
            return &named;
    return nullptr;
}
