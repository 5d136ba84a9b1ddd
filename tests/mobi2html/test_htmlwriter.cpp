/*
 * Builds small books in memory, passes them to buildDocument and searches the returned HTML for
 * exact fragments, so the attribute order and spacing of the output matter here. Positions of
 * fragments are compared where order counts, such as style sheets in the head. The rewriting of
 * selectors is checked on its own through scopeCss, and the last test shows its effect in a whole
 * document, where wrapper classes tie sheets and head styles to their parts.
 */
#include "cssscope.h"
#include "htmlwriter.h"

#include <gtest/gtest.h>

using namespace m2h;

namespace {

// Each oddity here feeds a check: markup signs and quotes in the metadata, a remote background, an
// XML declaration, a script, and links to the second part both with and without a fragment.
Book twoPartBook()
{
    Book book;
    book.title = "Tom & Jerry <1>";
    book.author = "A \"Quoted\" Author";
    book.styles = {
        {"flow00001.css", ".calibre { margin: 0 } .bg { background: url(http://h/x.png) }"}};
    book.parts = {
        "<?xml version=\"1.0\"?><html><head><title>One</title>"
        "<link rel=\"stylesheet\" href=\"flow00001.css\"/>"
        "<style>h1 { color: red }</style></head>"
        "<body class=\"calibre\"><h1 id=\"one\">One</h1>"
        "<a href=\"part00001.html#two\">next</a> <a "
        "href=\"part00001.html\">start</a></body></html>",
        "<html><head><title>Two</title></head><body><p id=\"two\">Two</p>"
        "<script>x()</script></body></html>",
    };
    return book;
}

} // namespace

TEST(HtmlWriter, JoinsPartsIntoOneDocument)
{
    const BookDocument document = buildDocument(twoPartBook());
    const std::string &html = document.html;

    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">"));
    EXPECT_NE(html.find("<title>Tom &amp; Jerry &lt;1&gt;</title>"), std::string::npos);
    // The name sits inside a quoted attribute, so its own quotes must become references or they
    // would end the value early.
    EXPECT_NE(html.find("<meta name=\"author\" content=\"A &quot;Quoted&quot; Author\">"),
              std::string::npos);

    // Base style, then the book's style sheets, then styles from the parts' heads.
    const size_t base = html.find("img { height: auto !important; }");
    const size_t flow = html.find(".calibre { margin: 0 }");
    const size_t head = html.find("h1 { color: red }");
    // A missing style fails this chain too: find then gives npos, the largest size_t, which is not
    // less than the position after it.
    EXPECT_LT(base, flow);
    EXPECT_LT(flow, head);
    EXPECT_LT(head, html.find("</head>"));
    EXPECT_NE(html.find("pre, xmp, listing, p.tarnwick-code { white-space: pre-wrap; }"),
              std::string::npos);
    // The rule stays but its url() is gone, so the remote picture is no longer named in it.
    EXPECT_NE(html.find(".bg { background: none }"), std::string::npos);

    // Parts in order; the body's class survives on a wrapper; part links become links to
    // numbered places, in the order the places come: the heading (the outline's only entry),
    // the second part, then "two" in it.
    EXPECT_LT(html.find("<h1 id=\"one\">"), html.find("<p id=\"two\">"));
    EXPECT_NE(html.find("<div class=\"calibre\"><h1"), std::string::npos);
    EXPECT_NE(html.find("<a href=\"tarnwick-link:3\">next</a>"), std::string::npos);
    EXPECT_NE(html.find("<a href=\"tarnwick-link:2\">start</a>"), std::string::npos);
    // Part ids count from zero, so this anchor belongs to the second part.
    EXPECT_NE(html.find("<a id=\"part00001\"></a>"), std::string::npos);
    // The notes carry the plain text; only the HTML holds the escaped form.
    EXPECT_EQ(document.notes.title, "Tom & Jerry <1>");
    EXPECT_EQ(document.notes.author, "A \"Quoted\" Author");

    // Head matter of the parts does not leak into the text.
    EXPECT_EQ(html.find(">One</title>"), std::string::npos);
    // The sheet's text is written into the head, so neither a link nor its file name may remain.
    EXPECT_EQ(html.find("flow00001.css"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<?xml"), std::string::npos);
}

TEST(HtmlWriter, AFirstPageOfNothingButTheCoverIsLeftToTheFinishingStep)
{
    Book book;
    book.cover = "resource00000.jpg";
    // The second picture is not the cover, which lets the third case show that a lone picture is
    // not enough to drop a page.
    book.files = {{"resource00000.jpg", "jpeg", false}, {"resource00001.jpg", "jpeg", false}};
    const std::string text = "<p>The story begins.</p>";
    for (const auto &[first, kept] : std::initializer_list<std::pair<std::string, bool>>{
             {"<div><img src=\"resource00000.jpg\"/></div>", false},
             {"<svg><image xlink:href=\"resource00000.jpg\"/></svg>", false},
             {"<img src=\"resource00001.jpg\"/>", true},
             {"<p>Title</p><img src=\"resource00000.jpg\"/>", true}}) {
        SCOPED_TRACE(first);
        book.parts = {"<html><body>" + first + "</body></html>",
                      "<html><body>" + text + "</body></html>"};
        const std::string html = buildDocument(book).html;
        // A part that is written out has its anchor directly before the wrapper of its body, so
        // this pair of tags tells whether the first part was kept.
        EXPECT_EQ(html.find("<a id=\"part00000\"></a><div>") != std::string::npos, kept) << html;
        EXPECT_NE(html.find("The story begins."), std::string::npos);
    }
}

TEST(HtmlWriter, StyleSheetsOfSomePartsApplyOnlyToThem)
{
    // The scope class stands for html and its child div for body. Names are compared whole, so
    // bodyish is an ordinary element.
    const std::vector<std::string> one = {".s"};
    // Every selector in a list is repeated for every scope: two selectors with two scopes give
    // four.
    const std::vector<std::string> two = {".s", ".t"};
    const struct
    {
        // Held by reference, so the vectors above must outlive the table.
        const std::vector<std::string> &scopes;
        std::string css;
        // Compared as a whole, spacing included: a{a:b} gains a space before its brace, and a last
        // rule without a closing brace stays open.
        std::string scoped;
    } cases[] = {
        {one, "li { list-style-type: none }", ".s li { list-style-type: none }"},
        {two, "p, h1.x>a{a:b}", ".s p, .t p, .s h1.x>a, .t h1.x>a {a:b}"},
        // The part's body is the wrapper's child; its html is the wrapper.
        {one, "body { margin: 0 }", ".s > div { margin: 0 }"},
        {one, "body.calibre p { x: y }", ".s > div.calibre p { x: y }"},
        {one, "html body > p {}", ".s > div > p {}"},
        {one, "html > body.c {}", ".s > div.c {}"},
        {one, "html { x: y } bodyish { }", ".s { x: y } .s bodyish { }"},
        // Commas and braces inside strings and brackets belong to the selector.
        {one, "a[title=\"x, {y}\"], b:not(.c, .d) {}",
         ".s a[title=\"x, {y}\"], .s b:not(.c, .d) {}"},
        // Rules inside @media are limited too; fonts and pages are not rules of elements.
        {one, "@media print { li { x: y } } @font-face { src: url(\"f.ttf\") } @page { m: 0 }",
         "@media print { .s li { x: y } } @font-face { src: url(\"f.ttf\") } @page { m: 0 }"},
        {one, "@import \"a.css\"; p { x: y", "@import \"a.css\"; .s p { x: y"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scopeCss(c.css, c.scopes), c.scoped) << c.css;
}

TEST(HtmlWriter, EachPartStartsAPageWithItsOwnStyles)
{
    Book book;
    book.styles = {{"flow00001.css", "p { color: black }"}, {"flow00002.css", "li { a: b }"}};
    const std::string both = "<link rel=\"stylesheet\" type=\"text/css\" href=\"flow00001.css\"/>";
    book.parts = {"<html><head>" + both + "</head><body><p>Title</p></body></html>",
                  "<html><head>" + both + "</head><body>\n</body></html>",
                  "<html><head>" + both +
                      "<link rel=\"stylesheet\" href=\"flow00002.css\"/><style>h2 { c: d }</style>"
                      "</head><body><h2>Contents</h2></body></html>"};
    const std::string html = buildDocument(book).html;
    // A sheet that every part links applies everywhere; the others only in their part.
    EXPECT_NE(html.find("\np { color: black }"), std::string::npos);
    // The number is the sheet's index in book.styles, from zero, so flow00002.css is sheet 1.
    EXPECT_NE(html.find("\n.tarnwick-sheet1 li { a: b }"), std::string::npos);
    // A style element in a part's head is limited by the part's own class, not by a sheet class.
    EXPECT_NE(html.find(".tarnwick-part00002 h2 { c: d }"), std::string::npos);
    // A part that shows nothing takes no page of its own.
    EXPECT_NE(html.find("<div class=\"tarnwick-part00000\"><a id=\"part00000\"></a><div><p>"),
              std::string::npos);
    EXPECT_NE(html.find("<div class=\"tarnwick-part00001\"><a id=\"part00001\"></a>"),
              std::string::npos);
    // This part has both classes because it alone links the second sheet, and it starts a new page
    // because it has text to show after the title.
    EXPECT_NE(html.find("<div class=\"tarnwick-part00002 tarnwick-sheet1\" "
                        "style=\"page-break-before: always\">"
                        "<a id=\"part00002\"></a>"),
              std::string::npos);
}
