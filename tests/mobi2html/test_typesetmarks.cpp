#include "linebreaks.h"
#include "sizedheadings.h"

#include <gtest/gtest.h>

using namespace m2h;

TEST(LineBreaks, LongRunsOfAsciiGetPlacesToBreakAtSignsAndNothingElseChanges)
{
    const struct
    {
        std::string body;
        std::string printed;
    } cases[] = {
        {"<p>Short words and Overloadable? stay as they are.</p>",
         "<p>Short words and Overloadable? stay as they are.</p>"},
        // After the last of a group of signs, with four characters or more on either side.
        {"<p>see https://example.org/a/b</p>", "<p>see https://<wbr>example.<wbr>org/a/b</p>"},
        {"<td>value_number_1_of_the_row</td>", "<td>value_<wbr>number_<wbr>1_of_<wbr>the_row</td>"},
        // Without a sign, after 32 characters.
        {"<code>abcdefghijklmnopqrstuvwxyz0123456789</code>",
         "<code>abcdefghijklmnopqrstuvwxyz012345<wbr>6789</code>"},
        // A character reference is one character; tags and attributes are no text.
        {"<p>a&amp;b&amp;c&amp;d_eeee&amp;fff<a href=\"#a_b_c_d_e_f_g_h\">f</a></p>",
         "<p>a&amp;b&amp;c&amp;d_<wbr>eeee&amp;fff<a href=\"#a_b_c_d_e_f_g_h\">f</a></p>"},
        {"<style>a_b_c_d_e_f_g_h_i_j_k_l_m{}</style>",
         "<style>a_b_c_d_e_f_g_h_i_j_k_l_m{}</style>"},
        // Other scripts break by their own rules.
        {"<p>\u0e2b\u0e19\u0e31\u0e07\u0e2a\u0e37\u0e2d\u0e02\u0e2d\u0e07\u0e40\u0e23\u0e32</p>",
         "<p>\u0e2b\u0e19\u0e31\u0e07\u0e2a\u0e37\u0e2d\u0e02\u0e2d\u0e07\u0e40\u0e23\u0e32</p>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(breakLongRuns(c.body), c.printed) << c.body;
}

TEST(LineBreaks, OnlyTablesTooWideForTheTextEvenWordByWordMayBreakWordsAnywhere)
{
    const std::string row = "<tr><td>Operator</td><td>Overloadable?</td><td>PartialEq</td></tr>";
    std::string wide = "<tr>";
    for (int i = 0; i < 10; ++i)
        wide += "<th>Column" + std::to_string(i) + "</th>";
    wide += "</tr>";
    const struct
    {
        std::string body;
        std::string marked;
    } cases[] = {
        {"<table>" + row + "</table>", "<table>" + row + "</table>"},
        {"<table>" + wide + "</table>", "<table class=\"tarnwick-wide\">" + wide + "</table>"},
        {"<table class=\"ops\" width=\"1400\">" + wide + "</table>",
         "<table class=\"tarnwick-wide ops\" width=\"1400\">" + wide + "</table>"},
        // Places to break count; a cell over all columns shares its width among them.
        {"<table><tr><td>abcdefghij<wbr>abcdefghij<wbr>abcdefghij<wbr>abcdefghij<wbr>abcdefghij<"
         "wbr>"
         "abcdefghij<wbr>abcdefghij</td></tr></table>",
         "<table><tr><td>abcdefghij<wbr>abcdefghij<wbr>abcdefghij<wbr>abcdefghij<wbr>abcdefghij<"
         "wbr>"
         "abcdefghij<wbr>abcdefghij</td></tr></table>"},
        // The outer table is as wide as the inner one in its cell.
        {"<table><tr><td><table>" + wide + "</table></td><td>x</td></tr></table>",
         "<table class=\"tarnwick-wide\"><tr><td><table class=\"tarnwick-wide\">" + wide +
             "</table></td><td>x</td></tr></table>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(markWideTables(c.body, 38), c.marked) << c.body;
}

TEST(LineBreaks, EachLineOfPreformattedTextIsABlockOfItsOwnAndTheTextStaysAsItIs)
{
    std::string deep;
    for (int i = 0; i < 17; ++i)
        deep += "<b>";
    deep += "a\nb";
    for (int i = 0; i < 17; ++i)
        deep += "</b>";
    const struct
    {
        std::string body;
        std::string split;
    } cases[] = {
        {"<p>a\nb</p><pre>one\n  two\n\nfour</pre>",
         "<p>a\nb</p><pre><tarnwick-line>one\n</tarnwick-line><tarnwick-line>  "
         "two\n</tarnwick-line>"
         "<tarnwick-line>\n</tarnwick-line><tarnwick-line>four</tarnwick-line></pre>"},
        // The parser drops a line end right after the start tag; a last line end starts no line.
        {"<pre>\nx\n</pre>", "<pre><tarnwick-line>x\n</tarnwick-line></pre>"},
        // Inline elements close at a line's end and open again, without their id; <br> ends a
        // line too.
        {"<pre class=\"c\"><b id=\"e\">error:\n<a href=\"#x\">here</a></b><br>next</pre>",
         "<pre class=\"c\"><tarnwick-line><b id=\"e\">error:\n</b></tarnwick-line><tarnwick-line>"
         "<b><a href=\"#x\">here</a></b><br></tarnwick-line><tarnwick-line>next</tarnwick-line>"
         "</pre>"},
        // Blocks inside, and markup nested deeper than lines should open again, are left as
        // they are.
        {"<pre>a\n<div>b\nc</div></pre>", "<pre>a\n<div>b\nc</div></pre>"},
        {"<pre>" + deep + "</pre>", "<pre>" + deep + "</pre>"},
        // A paragraph of monospace lines, as old-format books write code, keeps its spaces;
        // one with text outside the monospace, a line end in its text or a single line is
        // prose.
        {"<p class=\"x\"><tt>error:<br>  --&gt; here</tt></p>",
         "<p class=\"tarnwick-code x\"><tarnwick-line><tt>error:<br></tt></tarnwick-line>"
         "<tarnwick-line><tt>  --&gt; here</tt></tarnwick-line></p>"},
        {"<p>See <tt>a<br>b</tt></p>", "<p>See <tt>a<br>b</tt></p>"},
        {"<p><tt>a\nb<br>c</tt></p>", "<p><tt>a\nb<br>c</tt></p>"},
        {"<p><tt>one line</tt></p><p><tt>a</tt><div>b<br>c</div></p>",
         "<p><tt>one line</tt></p><p><tt>a</tt><div>b<br>c</div></p>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(indentWrappedCode(c.body), c.split) << c.body;
}

TEST(SizedHeadings, ParagraphsWhollyInAFontSizeLargerThanTheTextAreHeadings)
{
    const struct
    {
        std::string body;
        std::string marked;
    } cases[] = {
        // As calibre writes old-format headings, a link target inside.
        {"<p height=\"1em\"><font size=\"5\"><b><a class=\"tarnwick-mark\" href=\"#m\"></a>3.1 "
         "Section</b></font></p><p>Text.</p>",
         "<p class=\"tarnwick-heading\" height=\"1em\"><font size=\"5\"><b><a "
         "class=\"tarnwick-mark\" href=\"#m\"></a>3.1 Section</b></font></p><p>Text.</p>"},
        {"<p class=\"c\"><font size=\"+2\">Part One</font> </p>",
         "<p class=\"tarnwick-heading c\"><font size=\"+2\">Part One</font> </p>"},
        // Body text, a paragraph partly in large type, a long one, and one with a block inside.
        {"<p><font size=\"2\">Body text.</font></p>", "<p><font size=\"2\">Body text.</font></p>"},
        {"<p><font size=\"5\">Big</font> and small.</p>",
         "<p><font size=\"5\">Big</font> and small.</p>"},
        {"<p><font size=\"6\">" + std::string(201, 'x') + "</font></p>",
         "<p><font size=\"6\">" + std::string(201, 'x') + "</font></p>"},
        {"<p><font size=\"4\">A<table></table></font></p>",
         "<p><font size=\"4\">A<table></table></font></p>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(markSizedHeadings(c.body, 13), c.marked) << c.body;
    // Where the text itself is at size 4 (18 pixels), size 4 is no heading, 5 is.
    EXPECT_EQ(markSizedHeadings("<p><font size=\"4\">A</font></p>", 18),
              "<p><font size=\"4\">A</font></p>");
    EXPECT_EQ(markSizedHeadings("<p><font size=\"5\">A</font></p>", 18),
              "<p class=\"tarnwick-heading\"><font size=\"5\">A</font></p>");
}
