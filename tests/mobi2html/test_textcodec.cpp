/*
 * Checks that toUtf8 passes valid UTF-8 through and reads other bytes as Windows-1252, and that
 * escapeHtml covers double quotes too.
 */
#include "textcodec.h"

#include <gtest/gtest.h>

using namespace m2h;

TEST(TextCodec, OldBookTextBecomesUtf8)
{
    // In the last case a third byte is missing, so E2 and 80 count singly, as â and €.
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

TEST(TextCodec, EscapesForContentAndAttributes)
{
    EXPECT_EQ(escapeHtml("<a href=\"x\">&</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;");
}
