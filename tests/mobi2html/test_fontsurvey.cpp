/*
 * Checks which font size, in pixels, the survey reports as the one that most of a page's text is
 * set in. Each row of a single table pairs a body with a style sheet, and both pass through the
 * sanitizers before the survey reads them. The rows cover units, keywords, nesting, which rule
 * wins, and elements that end without an end tag. Text that no rule or tag sizes comes out at 16,
 * which is also what relative sizes start from.
 */
#include "csssanitizer.h"
#include "fontsurvey.h"
#include "htmlsanitizer.h"

#include <gtest/gtest.h>

using namespace m2h;

namespace {

// Its 84 characters outnumber the few letters that stand beside it in any row, so the size it is
// set in decides the result wherever it counts as text.
const std::string kParagraph =
    "A paragraph long enough to outweigh every heading and caption of the page around it.";

double survey(const std::string &body, const std::string &css = {})
{
    // The survey takes a list of sheets; here it always holds one, even when the row has no CSS.
    return dominantTextSize(sanitizeHtml(body), {sanitizeCss(css)});
}

} // namespace

TEST(FontSurvey, FindsTheSizeThatMostTextIsSetIn)
{
    const struct
    {
        const char *what;
        std::string body;
        std::string css;
        // Worked out by hand from 16: 62.5% on the body gives 10, and 1.6em of that is 16 again;
        // .75em on two nested divs gives 16 × .75 × .75 = 9.
        double px;
    } cases[] = {
        {"unstyled", "<h1>Title</h1><p>" + kParagraph + "</p>", "", 16},
        {"font size 1", "<h1>T</h1><p><font size=\"1\">" + kParagraph + "</font></p>", "", 10},
        {"font size -1", "<p><font size=\"-1\">" + kParagraph + "</font></p>", "", 13},
        {"font size 7 heading", "<p><font size=7>Title</font></p><p>" + kParagraph + "</p>", "",
         16},
        {"px class", "<p class=\"t\">" + kParagraph + "</p>", ".t { font-size: 12px }", 12},
        {"pt", "<p>" + kParagraph + "</p>", "p { font-size: 9pt }", 12},
        {"em, nested", "<div><div><p>" + kParagraph + "</p></div></div>",
         "div { font-size: .75em }", 9},
        {"% of the body", "<p>" + kParagraph + "</p>",
         "body { font-size: 62.5% } p { font-size: 1.6em }", 16},
        {"rem", "<p>" + kParagraph + "</p>", "html { font-size: 10px } p { font-size: 1.3rem }",
         13},
        {"keyword", "<p>" + kParagraph + "</p>", "p { font-size: small }", 13},
        {"relative keyword", "<p>" + kParagraph + "</p>", "p { font-size: larger }", 19.25},
        {"shorthand", "<p>" + kParagraph + "</p>", "p { font: italic bold 12px/1.4 serif }", 12},
        {"id beats class beats tag", "<p id=\"x\" class=\"a\">" + kParagraph + "</p>",
         "#x { font-size: 11px } .a { font-size: 12px } p { font-size: 13px }", 11},
        {"important beats id", "<p id=\"x\">" + kParagraph + "</p>",
         "p { font-size: 10px !important } #x { font-size: 20px }", 10},
        {"style attribute beats rules",
         "<p class=\"a\" style=\"font-size: 14px\">" + kParagraph + "</p>",
         ".a { font-size: 12px }", 14},
        {"later rule of equal weight wins", "<p>" + kParagraph + "</p>",
         "p { font-size: 20px } p { font-size: 15px }", 15},
        {"descendant only inside", "<div class=\"side\"><p>x</p></div><p>" + kParagraph + "</p>",
         ".side p { font-size: 10px }", 16},
        {"descendant inside", "<div class=\"side\"><div><p>" + kParagraph + "</p></div></div>",
         ".side p { font-size: 10px }", 10},
        {"child needs the parent", "<div class=\"side\"><div><p>" + kParagraph + "</p></div></div>",
         ".side > p { font-size: 10px }", 16},
        {"screen media apply", "<p>" + kParagraph + "</p>",
         "@media screen { p { font-size: 12px } }", 12},
        {"other media do not", "<p>" + kParagraph + "</p>",
         "@media amzn-kf8 { p { font-size: 12px } } @media print { p { font-size: 8px } }", 16},
        {"pseudo-classes are not followed", "<p>" + kParagraph + "</p>",
         "p:first-child { font-size: 30px }", 16},
        {"amount of text, not of tags",
         "<p><small>a</small> <small>b</small> <small>c</small> <small>d</small></p><p>" +
             kParagraph + "</p>",
         "", 16},
        {"monospace, nested once", "<pre><code>" + kParagraph + "</code></pre>", "", 13},
        {"unclosed paragraphs do not compound",
         "<p>" + kParagraph + "<p>" + kParagraph + "<p>" + kParagraph, "p { font-size: 0.9em }",
         14.5},
        // Elements that end others without an end tag, as a parser ends them.
        {"a div ends an open paragraph",
         "<p style=\"font-size: 30px\">x<div>" + kParagraph + "</div>", "", 16},
        {"a list item ends the one before", "<ul><li style=\"font-size: 30px\">x<li>" + kParagraph,
         "", 16},
        {"an end tag of nothing open ends nothing",
         "<div style=\"font-size: 12px\"></span></p>" + kParagraph + "</div>", "", 12},
        {"style text is not text",
         "<style>p:before { content: \"" + kParagraph + "\" }</style><p>x</p>", "", 16},
    };
    // The tolerance lets an unrounded 16 × 0.9 = 14.4 pass against 14.5, while a size compounded
    // once more, 12.96, fails. A failed row is reported by its label and the rest still run.
    for (const auto &c : cases)
        EXPECT_NEAR(survey(c.body, c.css), c.px, 0.26) << c.what;
}
