/*
 * Checks the conversion of book text to UTF-8, the validity test for UTF-8 and the escaping of
 * HTML.
 */
#include "textcodec.h"

#include <gtest/gtest.h>

using namespace m2h;

TEST(TextCodec, OldBookTextBecomesUtf8)
{
    const struct
    {
        std::string input;
        std::string expected;
    } cases[] = {
        {"plain ASCII", "plain ASCII"},
        {"already \xE2\x80\x9CUTF-8\xE2\x80\x9D caf\xC3\xA9", "already “UTF-8” café"},
        {"\x93quoted\x94 caf\xE9 \x97 \x80", "“quoted” café — €"},
        {"undefined \x81", "undefined \xEF\xBF\xBD"},
        {"cut \xE2\x80", "cut \xC3\xA2\xE2\x82\xAC"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toUtf8(c.input), c.expected) << c.input;
}

TEST(TextCodec, RejectsMalformedUtf8)
{
    // In turn: a slash encoded too long in two bytes and in three, the surrogate U+D800, U+110000
    // just past the last code point, a continuation byte alone, and a lead byte without its
    // continuation.
    for (const std::string bad :
         {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xC3"})
        EXPECT_FALSE(isValidUtf8(bad)) << bad;
    EXPECT_TRUE(isValidUtf8("\xF0\x9F\x98\x80 \xC3\xA9"));
}

TEST(TextCodec, EscapesForContentAndAttributes)
{
    EXPECT_EQ(escapeHtml("<a href=\"x\">&</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;");
}
