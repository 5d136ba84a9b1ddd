#include "linebreaks.h"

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
