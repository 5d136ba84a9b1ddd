/*
 * Checks paper lengths, held as whole tenths of a millimetre, and the named page sizes built from
 * them. Lengths go from text to tenths and back, and sizes are looked up both by name and by
 * dimensions.
 */
#include "pagesize.h"

#include <gtest/gtest.h>

namespace {

TEST(PaperLength, ReadsMillimetresToATenthAndWritesThemBack)
{
    // A second decimal is accepted only if it loses nothing: "215.90" is 2159 tenths, while
    // "215.95" has no exact value in tenths and is refused.
    const std::pair<const char *, int32_t> good[] = {{"210", 2100},    {"215.9", 2159},
                                                     {"215.90", 2159}, {"0.5", 5},
                                                     {"007", 70},      {"1000.0", 10000}};
    for (const auto &[text, tenths] : good) {
        const std::optional<PaperLength> length = PaperLength::Parse(text);
        ASSERT_TRUE(length) << text;
        EXPECT_EQ(length->Tenths(), tenths) << text;
    }
    for (const char *bad :
         {"", ".", "210.", ".5", "215.95", "-3", "+3", "21 0", "2e2", "210mm", "1,5", "999999999"})
        EXPECT_FALSE(PaperLength::Parse(bad)) << bad;

    EXPECT_EQ(PaperLength::FromTenths(2100).ToString(), "210");
    EXPECT_EQ(PaperLength::FromTenths(2159).ToString(), "215.9");
    // The whole part is 0 here and can't carry the sign, so the minus has to be written
    // separately.
    EXPECT_EQ(PaperLength::FromTenths(-5).ToString(), "-0.5");
    EXPECT_EQ(PaperLength::FromTenths(-35).ToString(), "-3.5");
    // Halves round away from zero: 215.5 becomes 216 and -3.5 becomes -4.
    EXPECT_EQ(PaperLength::FromTenths(2155).RoundedMillimetres(), 216);
    EXPECT_EQ(PaperLength::FromTenths(-35).RoundedMillimetres(), -4);
}

TEST(PageSize, NamedSizesAreFoundByNameAndBySize)
{
    const NamedPageSize *letter = FindNamedPageSize("LETTER");
    ASSERT_TRUE(letter);
    EXPECT_EQ(letter->Size.Width.Tenths(), 2159);
    EXPECT_EQ(letter->Size.Height.Tenths(), 2794);
    // Compares addresses: both lookups must return the same table entry, not an equal copy.
    EXPECT_EQ(NamedPageSizeOf(letter->Size), letter);
    for (const NamedPageSize &named : NamedPageSizes()) {
        EXPECT_EQ(FindNamedPageSize(named.Name), &named);
        EXPECT_TRUE(named.Size.IsSupported()) << named.Name;
    }
    EXPECT_FALSE(FindNamedPageSize("a3"));
    const PageSize own{PaperLength::FromMillimetres(100), PaperLength::FromMillimetres(160)};
    EXPECT_FALSE(NamedPageSizeOf(own));
    // A width of 49.9 mm is refused although the height is fine.
    EXPECT_FALSE((PageSize{PaperLength::FromTenths(499), own.Height}.IsSupported()));
}

} // namespace
