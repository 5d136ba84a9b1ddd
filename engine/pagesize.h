#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// A length on paper in tenths of a millimetre: fine enough that the sizes made in inches are
// exact (US Letter is 215.9 x 279.4 mm).
class PaperLength
{
public:
    constexpr PaperLength() = default;
    static constexpr PaperLength FromTenths(int32_t tenths) { return PaperLength(tenths); }
    static constexpr PaperLength FromMillimetres(int32_t millimetres)
    {
        return PaperLength(millimetres * 10);
    }
    // Millimetres as people write them: "210", "215.9", "215.90"; nothing finer than a tenth,
    // no sign, no unit.
    static std::optional<PaperLength> Parse(std::string_view text);

    constexpr int32_t Tenths() const { return m_tenths; }
    // The nearest whole millimetre, halves away from zero.
    constexpr int32_t RoundedMillimetres() const
    {
        return m_tenths >= 0 ? (m_tenths + 5) / 10 : (m_tenths - 5) / 10;
    }
    constexpr bool IsWholeMillimetres() const { return m_tenths % 10 == 0; }
    // "210" for whole millimetres, else "215.9".
    std::string ToString() const;

    // Spelt out: moc cannot read <compare>, and the window's headers reach this one.
    constexpr bool operator==(const PaperLength &) const = default;
    constexpr bool operator<(PaperLength other) const { return m_tenths < other.m_tenths; }
    constexpr bool operator>(PaperLength other) const { return other < *this; }
    constexpr bool operator<=(PaperLength other) const { return !(other < *this); }
    constexpr bool operator>=(PaperLength other) const { return !(*this < other); }

private:
    constexpr explicit PaperLength(int32_t tenths) : m_tenths(tenths) {}

    int32_t m_tenths = 0;
};

// The page sizes the programs take from people, from a business card to a poster.
inline constexpr PaperLength kSmallestPageLength = PaperLength::FromMillimetres(50);
inline constexpr PaperLength kLargestPageLength = PaperLength::FromMillimetres(1000);

struct PageSize
{
    PaperLength Width;
    PaperLength Height;

    constexpr bool operator==(const PageSize &) const = default;
    // Both sides from kSmallestPageLength to kLargestPageLength.
    constexpr bool IsSupported() const
    {
        return Width >= kSmallestPageLength && Width <= kLargestPageLength &&
               Height >= kSmallestPageLength && Height <= kLargestPageLength;
    }
};

// A size people know by its name.
struct NamedPageSize
{
    std::string_view Name;  // as the command line takes it: "a4", "letter"
    std::string_view Label; // as people read it: "A4", "US Letter"
    PageSize Size;
};

// A4, A5, US Letter, US Legal and 6 x 9 in, all portrait.
std::span<const NamedPageSize> NamedPageSizes();
// The size of that name, in any letter case; null for none.
const NamedPageSize *FindNamedPageSize(std::string_view name);
// The named size of exactly that width and height; null for a size of one's own.
const NamedPageSize *NamedPageSizeOf(const PageSize &size);
