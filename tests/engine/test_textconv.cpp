#include "textconv.h"

#include <gtest/gtest.h>

namespace {

TEST(TextConv, MalformedUtf8IsRefused)
{
    for (const std::string bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                  "\x80", "\xC3", "ok \xE2\x80"}) {
        EXPECT_FALSE(IsUtf8(bad)) << bad;
        EXPECT_FALSE(FromUtf8(bad).has_value()) << bad;
    }
}

TEST(TextConv, RoundTripsEveryPlane)
{
    const std::string text = "A \xC3\xA9 \xE2\x80\x9C \xE4\xB8\xAD \xF0\x9F\x98\x80";
    ASSERT_TRUE(IsUtf8(text));
    const std::optional<std::wstring> wide = FromUtf8(text);
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(wide->size(),
              sizeof(wchar_t) == 2 ? 10u : 9u); // the emoji is a surrogate pair on Windows
    EXPECT_EQ(ToUtf8(*wide), text);

    std::string replaced;
    AppendUtf8(replaced, 0xD800);
    AppendUtf8(replaced, 0x110000);
    EXPECT_EQ(replaced, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

} // namespace

TEST(TextConv, PathBytesComeBackByteForByteAndShowAsReplacementCharacters)
{
    const std::string names[] = {
        "caf\xe9.azw",              // Latin-1
        "\xff\xfe\x80",             // no UTF-8 at all
        "\xe4\xb8\xad\xe4\xb8",     // UTF-8 cut in the middle of a character
        "\xed\xb3\xa9",             // a surrogate spelt in UTF-8, which is no UTF-8
        "back\\slash \xc3\xa9.azw", // well-formed: decoded as text
    };
    for (const std::string &name : names) {
        const std::wstring wide = WidePath(name);
        EXPECT_EQ(PathBytes(wide), name) << testing::PrintToString(name);
        EXPECT_TRUE(IsUtf8(ToUtf8(wide)));
    }
    EXPECT_EQ(WidePath("back\\slash \xc3\xa9.azw"), L"back\\slash \u00e9.azw");
    EXPECT_EQ(ToUtf8(WidePath("caf\xe9.azw")), "caf\xef\xbf\xbd.azw");
}
