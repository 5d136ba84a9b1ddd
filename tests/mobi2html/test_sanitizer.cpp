/*
 * Checks that cleaned markup and styles neither load anything from outside the book's folder nor
 * keep scripts. The rule for a single address comes first, and the srcset, CSS and HTML cleaners
 * are then held to results that agree with it. Most cases are tables of input and expected text;
 * several expected texts are cleaned a second time and must not change, because a renderer has to
 * read the same thing that was checked. Random jumbles of markup put the same two demands at the
 * end.
 */
#include "csssanitizer.h"
#include "htmlsanitizer.h"
#include "urlpolicy.h"

#include <gtest/gtest.h>
#include <random>
#include <regex>

using namespace m2h;

namespace {

struct Case
{
    const char *input;
    const char *expected;
};

} // namespace

TEST(UrlPolicy, AcceptsOnlyAddressesInsideTheFolder)
{
    // A path is judged by where it leads: a/../b.png ends inside the folder, while a/../../b.png
    // goes down one and up two. Percent escapes and backslashes count as the dots and slashes they
    // can be read as, and blanks or line breaks do not hide a scheme. A drive letter is refused
    // like one. A data address passes for a PNG but not for SVG or CSS, which can hold addresses
    // of their own.
    const struct
    {
        const char *url;
        bool contained;
    } cases[] = {
        {"", true},
        {"#note-3", true},
        {"resource00001.gif", true},
        {"images/a.png?x=1#y", true},
        {"a/../b.png", true},
        {"./b.png", true},
        {"data:image/png;base64,iVBORw0KGgo=", true},
        {" \tpicture.jpg\n", true},
        {"../b.png", false},
        {"a/../../b.png", false},
        {"a/%2e%2e/%2E%2E/b.png", false},
        {"..%2fb.png", false},
        {"/etc/hostname", false},
        {"//host/x.png", false},
        {"\\\\host\\x.png", false},
        {"file:///etc/hostname", false},
        {"FILE:/etc/hostname", false},
        {"http://127.0.0.1:47613/x.png", false},
        {"https://example.com/x.png", false},
        {"ftp://example.com/x", false},
        {"h\nttp://example.com/x", false},
        {"  http://example.com/x", false},
        {"c:/windows/x.png", false},
        {"data:image/svg+xml,<svg/>", false},
        {"data:text/css,body{}", false},
        {"javascript:alert(1)", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isContainedUrl(c.url), c.contained) << '"' << c.url << '"';
}

TEST(UrlPolicy, SrcsetKeepsOnlyContainedCandidates)
{
    // A comma inside a data address does not end the candidate: the address runs to the blank
    // before 1x, and the comma after that separates. What is kept is joined with a comma and a
    // blank, and the result is empty if nothing is.
    const Case cases[] = {
        {"a.png 1x, b.png 2x", "a.png 1x, b.png 2x"},
        {"a.png 1x, http://h/b.png 2x", "a.png 1x"},
        {"http://h/a.png, ../b.png 2x", ""},
        {"data:image/png;base64,AAA= 1x,c.png 2x", "data:image/png;base64,AAA= 1x, c.png 2x"},
        {"a.png 1x,http://h/b.png 2x", "a.png 1x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(filterSrcset(c.input), c.expected) << c.input;
}

TEST(CssSanitizer, NeutralisesOutsideAddresses)
{
    // Escapes are resolved before names and addresses are judged: \75 is u and \68 is h, so both
    // spellings are caught. A comment becomes a blank, or u and rl would join into a function that
    // was not there. Strings count as addresses after @import and in image-set, but not in
    // content. The @namespace address is a name that is not fetched, so it stays, while the url()
    // after it is still replaced.
    const Case cases[] = {
        {"p { color: red }", "p { color: red }"},
        {"a { background: url(pic.gif) }", "a { background: url(\"pic.gif\") }"},
        {"a { background: url( 'pic.gif' ) }", "a { background: url(\"pic.gif\") }"},
        {"a { background: url(http://h/x.png) }", "a { background: none }"},
        {"a { background: URL(\"file:///etc/hostname\") }", "a { background: none }"},
        {"a { list-style: url(../../etc/x) }", "a { list-style: none }"},
        {"a { b: url(/etc/x) }", "a { b: none }"},
        {"a { b: \\75 rl(http://h/x) }", "a { b: none }"},
        {"a { b: url(\\68ttp://h/x) }", "a { b: none }"},
        {"a { b: url(\"\\68ttp://h/x\") }", "a { b: none }"},
        {"a { b: url(x y) }", "a { b: none }"},
        {"@import url(http://h/x.css); p{}", "@import none; p{}"},
        {"@import \"http://h/x.css\"; p{}", "@import \"\"; p{}"},
        {"@import 'local.css';", "@import \"local.css\";"},
        {"a { b: -webkit-image-set(\"http://h/x.png\" 1x, \"y.png\" 2x) }",
         "a { b: -webkit-image-set(\"\" 1x, \"y.png\" 2x) }"},
        {"@font-face { src: url(font.ttf) format(\"truetype\") }",
         "@font-face { src: url(\"font.ttf\") format(\"truetype\") }"},
        {"p:before { content: \"http://not.loaded/\" }",
         "p:before { content: \"http://not.loaded/\" }"},
        {"a { b: u/**/rl(x) }", "a { b: u rl(x) }"},
        {"a { b: \\<url(http://h/x) }", "a { b: \\3c url(http://h/x) }"},
        {"a { b: x\\ url(http://h/x) }", "a { b: x\\20 url(http://h/x) }"},
        {"a { b: url(http://h/x", "a { b: none"},
        {"a \\\f", "a \\\f"},
        {"a { writing-mode:@<e:tb }", "a { writing-mode:@\\3c e:tb }"},
        {"a { b: image(\"f\\c :\") }", "a { b: image(\"f\\c :\") }"},
        {"</style><script>", "\\3c /style>\\3c script>"},
        {"p:before { content: \"&amp;<\" }", "p:before { content: \"\\26 amp;\\3c \" }"},
        {"@namespace svg url(http://www.w3.org/2000/svg); a { b: url(http://h/) }",
         "@namespace svg url(\"http://www.w3.org/2000/svg\"); a { b: none }"},
        {"a { b: url(data:image/png;base64,AA==) }",
         "a { b: url(\"data:image/png;base64,AA==\") }"},
    };
    for (const auto &c : cases) {
        // A less-than sign comes out as the escape \3c with a blank to end it, so text inside a
        // style element cannot close that element.
        EXPECT_EQ(sanitizeCss(c.input), c.expected) << c.input;
        EXPECT_EQ(sanitizeCss(c.expected), c.expected) << "read differently a second time";
    }
}

TEST(CssSanitizer, LetsTextThatWouldNotWrapWrapAndVerticalTextRunAcross)
{
    // nowrap becomes normal, but pre becomes pre-wrap, which keeps blanks and line breaks and
    // still lets long lines wrap. The property decides, not the word: pre as a font family, nowrap
    // under flex and vertical-rl under content stay. Prefixed writing modes change along with the
    // plain one, in whatever letter case.
    const Case cases[] = {
        {".nowrap { white-space: nowrap }", ".nowrap { white-space: normal }"},
        {"pre.code{white-space:pre;color:red}", "pre.code{white-space:pre-wrap;color:red}"},
        {"@media screen { a:hover { white-space : nowrap } }",
         "@media screen { a:hover { white-space : normal } }"},
        {"white-space: nowrap", "white-space: normal"}, // a style attribute
        {"p { white-space: pre-line; font-family: pre; flex: nowrap }",
         "p { white-space: pre-line; font-family: pre; flex: nowrap }"},
        // Vertical text prints horizontally.
        {"html { -webkit-writing-mode: vertical-rl; writing-mode: tb-rl }",
         "html { -webkit-writing-mode: horizontal-tb; writing-mode: horizontal-tb }"},
        {"-epub-writing-mode: Vertical-LR; writing-mode: horizontal-tb; content: vertical-rl",
         "-epub-writing-mode: horizontal-tb; writing-mode: horizontal-tb; content: vertical-rl"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sanitizeCss(c.input), c.expected) << c.input;
}

TEST(HtmlSanitizer, RemovesWhatWouldLoadOrRun)
{
    // The result depends on what an address is for. An outside picture gets an empty address, an
    // outside style sheet loses its link tag, and a web link stays because it loads nothing until
    // it is followed. Character references are decoded before the check, so a scheme spelled with
    // them is still seen. A script goes with its content, up to the end of the input if it is not
    // closed. base and xml:base go because they change where relative addresses lead.
    const Case cases[] = {
        {"<p class=x>Text &amp; more</p>", "<p class=\"x\">Text &amp; more</p>"},
        {"<img src='a.gif'>", "<img src=\"a.gif\">"},
        {"<IMG SRC=a.gif ALT=\"x\">", "<IMG SRC=\"a.gif\" ALT=\"x\">"},
        {"<img src=\"http://h/x.png\" alt=\"r\">", "<img src=\"\" alt=\"r\">"},
        {"<img src=\"file:///etc/hostname\">", "<img src=\"\">"},
        {"<img src=\"../../etc/hostname\">", "<img src=\"\">"},
        {"<img src=\"&#x66;ile:///etc/x\">", "<img src=\"\">"},
        {"<img src=\"http&colon;//h/x\">", "<img src=\"\">"},
        {"<img src=\"a.png\" srcset=\"http://h/b.png 2x\">", "<img src=\"a.png\" srcset=\"\">"},
        {"<img/src=\"http://h/x\">", "<img src=\"\">"},
        {"<img src=a.png onerror=\"alert(1)\">", "<img src=\"a.png\">"},
        {"<a href=\"http://example.com/\">x</a>", "<a href=\"http://example.com/\">x</a>"},
        {"<a href=\"javascript:alert(1)\">x</a>", "<a href=\"#\">x</a>"},
        {"<a href=\"file:///etc/hostname\">x</a>", "<a href=\"#\">x</a>"},
        {"<link rel=\"stylesheet\" href=\"http://h/x.css\">", ""},
        {"<link rel=\"preload stylesheet\" href=\"//h/x.css\">", ""},
        {"<link rel=\"stylesheet\" href=\"local.css\">",
         "<link rel=\"stylesheet\" href=\"local.css\">"},
        {"<script src=\"http://h/x.js\"></script>after", "after"},
        {"<script>if (a < b) document.write('<img src=http://h/>')</script>ok", "ok"},
        {"<SCRIPT>x</SCRIPT >ok", "ok"},
        {"<script src=\"x.js\"/>ok", "ok"},
        {"<script>never closed <img src=x>", ""},
        {"<iframe src=\"http://h/\"></iframe>ok", "ok"},
        {"<iframe src=\"http://h/\"/>ok", "ok"},
        {"<object data=\"http://h/o\">fallback</object>", "fallback"},
        {"<embed src=\"http://h/e.swf\">ok", "ok"},
        {"<base href=\"http://h/\"><meta http-equiv=refresh content=\"0;url=http://h/\">ok", "ok"},
        {"<p style=\"background: url(http://h/x.png); color: red\">x</p>",
         "<p style=\"background: none; color: red\">x</p>"},
        {"<p style=\"background: url(&quot;http://h/x.png&quot;)\">x</p>",
         "<p style=\"background: none\">x</p>"},
        {"<style>p { color: red }", "<style>p { color: red }</style>"},
        {"<style>p { color: red }</style class=\"x", "<style>p { color: red }</style>"},
        {"<plaintext><b>x</b>", "<b>x</b>"},
        {"<style>p { background: url(http://h/x) }</style>",
         "<style>p { background: none }</style>"},
        {"<svg><image xlink:href=\"http://h/x.png\"/></svg>",
         "<svg><image xlink:href=\"\"></image></svg>"},
        {"<svg><use href=\"local.svg#a\"/></svg>", "<svg><use href=\"local.svg#a\"></use></svg>"},
        {"<table background=\"http://h/bg.png\"><tr><td>x</td></tr></table>",
         "<table background=\"\"><tr><td>x</td></tr></table>"},
        {"<video poster=\"http://h/p.png\" src=\"movie.mp4\"></video>",
         "<video poster=\"\" src=\"movie.mp4\"></video>"},
        {"<!-- <img src=http://h/> -->ok", "ok"},
        {"<![CDATA[ <img src=http://h/> ]]>ok", "ok"},
        {"<?xml version=\"1.0\"?><!DOCTYPE html>ok", "ok"},
        {"a < b and c > d", "a &lt; b and c > d"},
        {"<a id=\"x\"/>text", "<a id=\"x\"></a>text"},
        {"<br></br><img src=\"a.gif\"></img>", "<br><img src=\"a.gif\">"},
        {"<mbp:pagebreak/>", "<div style=\"page-break-after: always\"></div>"},
        {"<p title='say \"hi\"'>x</p>", "<p title=\"say &quot;hi&quot;\">x</p>"},
        {"<img src=\"a.gif\" alt=\"cut off", ""},
        {"<p \"onclick\"=x>y</p>", "<p>y</p>"},
        {"<ol reversed>x</ol>", "<ol reversed>x</ol>"},
        // Text that may not wrap could be wider than the page.
        {"<td nowrap>x</td>", "<td>x</td>"},
        {"<nobr>a long line</nobr>", "a long line"},
        {"<svg xml:base=\"http://h/\"><image href=\"x.png\"/></svg>",
         "<svg><image href=\"x.png\"></image></svg>"},
    };
    for (const auto &c : cases) {
        // Tags are written back in one form: values in double quotes, a closing tag for an element
        // that ended in a slash, none for br and img. A tag cut off by the end of the input is
        // dropped.
        EXPECT_EQ(sanitizeHtml(c.input), c.expected) << c.input;
        EXPECT_EQ(sanitizeHtml(c.expected), c.expected) << "read differently a second time";
    }
}

TEST(HtmlSanitizer, RewritesOnlyLinksThroughTheRewriter)
{
    // The brackets show where the function was applied: the link has them in the result and the
    // picture's address does not.
    const auto rewrite = [](const std::string &href) { return "[" + href + "]"; };
    EXPECT_EQ(sanitizeHtml("<a href=\"p.html#x\">a</a><img src=\"p.png\">", rewrite),
              "<a href=\"[p.html#x]\">a</a><img src=\"p.png\">");
}

TEST(HtmlSanitizer, DecodesCharacterReferencesInAttributes)
{
    // A reference without its semicolon, without digits or with an unknown name stays as written.
    // Zero and 0x110000, one past the last code point, both become U+FFFD, which is EF BF BD in
    // UTF-8.
    const Case cases[] = {
        {"a&amp;b", "a&b"},       {"&#104;&#x74;&#X74;p", "http"},
        {"&colon;&sol;", ":/"},   {"&unknown;", "&unknown;"},
        {"&amp", "&amp"},         {"&#;", "&#;"},
        {"&#0;", "\xEF\xBF\xBD"}, {"&#x110000;", "\xEF\xBF\xBD"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeEntities(c.input), c.expected) << c.input;
}

// Jumbles of markup fragments: whatever comes out must read the same when cleaned again
// (so a renderer reads what was checked) and must keep no outside address where one loads.
TEST(HtmlSanitizer, MixedUpMarkupComesOutStableAndClean)
{
    // These pieces open, close or quote something, so chance can leave tags, strings and comments
    // half finished. The lone 0xC3 is the first byte of a two-byte UTF-8 character without its
    // second.
    const char *pieces[] = {
        "<",       ">",          "</",       "<!--",     "-->",       "<![CDATA[", "]]>",
        "<style>", "</style>",   "<script>", "</script", "<iframe/>", "<img src=", "\"",
        "'",       "=",          " ",        "url(",     ")",         "(",         "\\",
        "&#x",     ";",          "&",        "@import ", "http://h/", "../",       "/*",
        "*/",      "<a href=",   "srcset=",  "x",        "1x,",       "<svg>",     "xlink:href=",
        "style=",  "image-set(", "\xC3",     "\n"};
    // Matches within one tag: a src, srcset or xlink:href that begins with http, or a quoted url()
    // in a style attribute that does. A plain href is left out because web links may stay.
    const std::regex loadsOutside(
        R"(<[^>]*(\bsrc|\bsrcset|xlink:href)="http|<[^>]*url\(&quot;http)");
    // The fixed seed, with plain remainders instead of a standard distribution, gives the same
    // inputs under each library, so a failure comes back on the next run.
    std::mt19937 random(47613);
    for (int n = 0; n < 20000; ++n) {
        std::string input;
        // Between 0 and 29 pieces, so an input may also be empty.
        for (int i = static_cast<int>(random() % 30); i > 0; --i)
            input += pieces[random() % std::size(pieces)];
        const std::string html = sanitizeHtml(input);
        ASSERT_EQ(sanitizeHtml(html), html) << input;
        const std::string css = sanitizeCss(input);
        ASSERT_EQ(sanitizeCss(css), css) << input;
        // Text never holds a raw '<', so each "<...>" here is a tag that was written back.
        ASSERT_FALSE(std::regex_search(html, loadsOutside)) << input << "\n" << html;
        // Addresses that are kept are written in double quotes, so this one spelling is enough to
        // look for.
        ASSERT_EQ(css.find("url(\"http"), std::string::npos) << input;
    }
}
