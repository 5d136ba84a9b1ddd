/*
 * Checks how a book's links, outline, table of contents and finishing notes are worked out, using
 * strings held in the tests and no real book. The link tests send a body through the sanitizer and
 * linkBody(), then look at the two results together: the rewritten HTML and the outline, whose
 * target numbers are those of the markers in the HTML. The later tests give the readers of the
 * NCX, the guide and the parent indices small inputs of their own. The last one writes notes and
 * reads them back.
 */
#include "booklinks.h"
#include "booktoc.h"
#include "finishnotes.h"
#include "htmlsanitizer.h"

#include <gtest/gtest.h>
#include <regex>

using namespace m2h;

namespace {

// A target's marker: first in a block an inline link, elsewhere an inline block (see the base
// style).
std::string markerOf(int target, bool atBlockStart = true)
{
    // The element is empty, so an expected string is the marker followed directly by the content
    // it must stand before.
    return std::string("<a class=\"") + (atBlockStart ? "tarnwick-start-mark" : "tarnwick-mark") +
           "\" href=\"tarnwick-anchor:" + std::to_string(target) + "\"></a>";
}

// Sanitizes before linking, so the strings expected in the tests are what both steps together
// leave of the body.
LinkedBody link(const std::string &body, const std::vector<TocEntry> &toc = {},
                const std::string &guide = {})
{
    return linkBody(sanitizeHtml(body), toc, guide);
}

// Flattens the outline to (level, target, title), so that one comparison covers the number of
// entries, their order and their values.
std::vector<std::tuple<int, int, std::string>> entries(const LinkedBody &linked)
{
    std::vector<std::tuple<int, int, std::string>> out;
    for (const auto &e : linked.outline)
        out.emplace_back(e.level, e.target, e.title);
    return out;
}

} // namespace

TEST(BookLinks, LinksGoToNumberedPlacesAndOnlyReadableAddressesStay)
{
    // The links name b before a, but the heading a stands first in the body, so a becomes 1 and b
    // becomes 2. No element has the id "gone", so that link has nowhere to go.
    const LinkedBody linked =
        link("<p><a href=\"#b\">to b</a> <a href=\"#a\">to a</a> <a href=\"#gone\">gone</a> "
             "<a href=\"https://example.org/x\">web</a> <a href=\"mailto:r@example.org\">mail</a> "
             "<a href=\"file:///etc/passwd\">file</a> <a href=\"other.html#a\">elsewhere</a> "
             "<a href=\"ftp://h/x\">ftp</a></p><h2 id=\"a\">A</h2><p id=\"b\">B</p>");
    const std::string &html = linked.html;
    // Numbered in the order the places come.
    EXPECT_NE(html.find("<a href=\"tarnwick-link:2\">to b</a>"), std::string::npos) << html;
    EXPECT_NE(html.find("<a href=\"tarnwick-link:1\">to a</a>"), std::string::npos);
    EXPECT_NE(html.find("<a href=\"https://example.org/x\">web</a>"), std::string::npos);
    EXPECT_NE(html.find("<a href=\"mailto:r@example.org\">mail</a>"), std::string::npos);
    // A refused link stays as a bare element around its text: the reader loses the address but no
    // words.
    for (const char *gone : {"gone", "file", "elsewhere", "ftp"})
        EXPECT_NE(html.find("<a>" + std::string(gone) + "</a>"), std::string::npos) << gone;
    EXPECT_NE(html.find("<h2 id=\"a\">" + markerOf(1) + "A</h2>"), std::string::npos);
    EXPECT_NE(html.find("<p id=\"b\">" + markerOf(2) + "B</p>"), std::string::npos);
    // The book's own fragment must be gone from the links. The id attribute on the paragraph has
    // no hash sign, so it does not match here.
    EXPECT_EQ(html.find("#b\""), std::string::npos);
}

TEST(BookLinks, AMarkerWaitsForTheFirstContentAfterItsPlace)
{
    // The ids stand in the order p1, p2, p3, p5, p4, which makes p5 number 4 and p4 number 5. The
    // anchor p1 is empty and followed by a line break and an opening div, so its marker has to
    // travel on into the heading.
    const std::string body = "<a href=\"#p1\">1</a><a href=\"#p2\">2</a><a href=\"#p3\">3</a>"
                             "<a href=\"#p4\">4</a><a href=\"#p5\">5</a><a id=\"p1\"></a>\n"
                             "<div class=\"c\">"
                             "<h1 style=\"page-break-before: always\">Title</h1></div>"
                             "<div id=\"p2\"><p><img src=\"x.png\"></p></div>"
                             "<p id=\"p3\"><style>p { color: red }</style>text</p>"
                             "<p id=\"p5\"><font size=\"7\"><b>Heading</b></font></p>"
                             "<p id=\"p4\"></p>";
    // The table of contents names p1 a second time; the place still gets one number, 1.
    const std::string html = link(body, {{1, "P1", "#p1"}}).html;
    EXPECT_NE(html.find("<h1 style=\"page-break-before: always\">" + markerOf(1) + "Title"),
              std::string::npos)
        << html;
    // A picture counts as content, so the marker goes inside the paragraph and not directly after
    // the div that carries the id.
    EXPECT_NE(html.find("<p>" + markerOf(2) + "<img"), std::string::npos) << html;
    EXPECT_NE(html.find(markerOf(3) + "<style>"), std::string::npos) << html;
    // The first text of p5 lies inside font and b, so its marker is not first in the block and
    // takes the inline-block form.
    EXPECT_NE(html.find("<b>" + markerOf(4, false) + "Heading"), std::string::npos) << html;
    // Nothing comes after the last place: its marker still is written.
    EXPECT_TRUE(html.ends_with(markerOf(5, false))) << html;
}

TEST(BookLinks, TheOutlineFollowsTheTableOfContentsElseTheContentsPageElseTheHeadings)
{
    // The contents page links to s1, which makes it a numbered place in the first two cases below:
    // c1 is 1, s1 is 2, and the page itself is 3 when the table of contents names it.
    const std::string body = "<h1 id=\"c1\">One</h1><h3 id=\"s1\">One.1</h3><h2>Two</h2>"
                             "<div id=\"toc\"><h2>Contents</h2><ul><li><a href=\"#c1\">Chapter "
                             "<b>one</b></a><ul><li><a href=\"#s1\">Part</a></li></ul></li>"
                             "<li><a href=\"#nowhere\">Lost</a></li></ul></div>"
                             "<div style=\"page-break-after: always\"></div>"
                             "<p><a href=\"#c1\">after the contents page</a></p>";

    // An entry whose place does not exist keeps its title and level and gets target 0.
    const LinkedBody fromToc = link(
        body, {{1, "Chapter One", "#c1"}, {2, "Missing", "#nowhere"}, {1, "Contents", "#toc"}});
    EXPECT_EQ(entries(fromToc), (std::vector<std::tuple<int, int, std::string>>{
                                    {1, 1, "Chapter One"}, {2, 0, "Missing"}, {1, 3, "Contents"}}));

    // Without a table of contents the levels come from the nesting of the lists, and the title
    // joins the text across the b element. Here the entry without a place is dropped, and the link
    // after the page break adds none.
    const LinkedBody fromPage = link(body, {}, "#toc");
    EXPECT_EQ(entries(fromPage), (std::vector<std::tuple<int, int, std::string>>{
                                     {1, 1, "Chapter one"}, {2, 2, "Part"}}));

    // With neither source the heading's own number is the level, so a 3 may come before a 2.
    // Headings without an id, such as "Two", are numbered and marked as well.
    const LinkedBody fromHeadings = link(body);
    EXPECT_EQ(entries(fromHeadings),
              (std::vector<std::tuple<int, int, std::string>>{
                  {1, 1, "One"}, {3, 2, "One.1"}, {2, 3, "Two"}, {2, 4, "Contents"}}));
    EXPECT_NE(fromHeadings.html.find("<h2>" + markerOf(3) + "Two</h2>"), std::string::npos);
}

TEST(BookLinks, LinksBeyondTheMostABookHasLoseTheirAddressAndKeepTheirText)
{
    // Every link reaches a place; the ones after the limit go to places of their own, which
    // get no mark either.
    const size_t links = kMostInternalLinks + 3;
    std::string body;
    // Each link is 18 characters long, so the reserved space holds all of them and the loop does
    // not reallocate.
    body.reserve(links * 24);
    for (size_t i = 0; i < links; ++i)
        body += i < kMostInternalLinks ? "<a href=\"#a\">x</a>" : "<a href=\"#b\">y</a>";
    body += "<p id=\"a\">A</p><p id=\"b\">B</p>";

    // Calls linkBody() directly, so the limit is met by exactly the links built above.
    const std::string html = linkBody(body, {}, {}).html;
    size_t kept = 0;
    for (size_t at = html.find("<a href=\"tarnwick-link:1\">x</a>"); at != std::string::npos;
         at = html.find("<a href=\"tarnwick-link:1\">x</a>", at + 1))
        ++kept;
    // An exact count catches a limit that is off by one in either direction.
    EXPECT_EQ(kept, kMostInternalLinks);
    // The three links past the limit all point to b. They lose their address, and as no kept link
    // reaches b, its paragraph has no marker.
    EXPECT_NE(html.find("<a>y</a><a>y</a><a>y</a><p id=\"a\">" + markerOf(1) +
                        "A</p>"
                        "<p id=\"b\">B</p>"),
              std::string::npos);
}

TEST(BookToc, ReadsTheNcxWithItsNestingAndTheGuideAndCover)
{
    const std::string ncx = R"(<?xml version="1.0"?><ncx><navMap>
  <navPoint id="a"><navLabel><text>Chapter &amp; One</text></navLabel><content src="part00000.html"/>
    <navPoint id="b"><navLabel><text>Section</text></navLabel><content src="part00000.html#s"/>
      <navPoint id="c"><navLabel><text>Deep</text></navLabel><content src="part00001.html#d"/></navPoint>
    </navPoint>
  </navPoint>
  <navPoint id="e"><navLabel><text>Two</text></navLabel><content src="part00002.html"/></navPoint>
  <navPoint id="f"><navLabel><text>No place</text></navLabel></navPoint>
</navMap></ncx>)";
    // Five navPoints give four entries, because the last one has no content to point to. The level
    // is the nesting depth: 1, 2, 3 down to "Deep", then 1 again for "Two".
    const auto toc = readNcx(ncx);
    ASSERT_EQ(toc.size(), 4u);
    EXPECT_EQ(toc[0].title, "Chapter & One");
    EXPECT_EQ(toc[0].href, "part00000.html");
    EXPECT_EQ((std::vector<int>{toc[0].level, toc[1].level, toc[2].level, toc[3].level}),
              (std::vector<int>{1, 2, 3, 1}));
    EXPECT_EQ(toc[2].href, "part00001.html#d");

    // The text reference comes before the toc one, so the guide has to be searched by type and not
    // by position.
    const std::string opf = R"(<package><metadata><meta name="cover" content="resource00003"/>
</metadata><guide><reference type="text" href="part00001.html"/>
<reference type="toc" title="Contents" href="part00008.html"/></guide></package>)";
    EXPECT_EQ(guideTocHref(opf, {}), "part00008.html");
    EXPECT_EQ(coverResource(opf), "resource00003");
    // Old-format books keep their guide in the head of the text.
    EXPECT_EQ(guideTocHref("<package/>", {"<html><head><guide><reference type=\"toc\" "
                                          "href=\"#0000001797\" /></guide></head><body>x</body>"}),
              "#0000001797");
    // A book with no guide in either place gives an empty address.
    EXPECT_EQ(guideTocHref("", {"<html><body>no head</body></html>"}), "");
}

// The second argument of nestToc() holds the index of each entry's parent, with -1 for none. In
// the first case "1.2.1" names index 3, which is "1.2" at level 2, so it gets level 3 and moves up
// before "Two". In the second case only the last entry has an earlier parent, index 4, and goes
// under "2.1".
TEST(BookToc, EntriesNestUnderTheirParents)
{
    // All entries start at level 1, so any deeper level in the results comes from the parent
    // indices.
    std::vector<TocEntry> flat;
    for (const char *title : {"One", "Two", "1.1", "1.2", "2.1", "1.2.1"})
        flat.push_back({1, title, std::string("#") + title});
    const auto levels = [](const std::vector<TocEntry> &toc) {
        std::vector<std::pair<int, std::string>> got;
        for (const TocEntry &entry : toc)
            got.emplace_back(entry.level, entry.title);
        return got;
    };
    // Level by level, as some tools keep the index, comes out in reading order.
    EXPECT_EQ(levels(nestToc(flat, {-1, -1, 0, 0, 1, 3})),
              (std::vector<std::pair<int, std::string>>{
                  {1, "One"}, {2, "1.1"}, {2, "1.2"}, {3, "1.2.1"}, {1, "Two"}, {2, "2.1"}}));
    // A parent that is no earlier entry (itself, a later one, nonsense) leaves its entry at the
    // top, so that no entry is lost and none comes twice.
    EXPECT_EQ(levels(nestToc(flat, {0, 5, 2, 9, -7, 4})),
              (std::vector<std::pair<int, std::string>>{
                  {1, "One"}, {1, "Two"}, {1, "1.1"}, {1, "1.2"}, {1, "2.1"}, {2, "1.2.1"}}));
}

TEST(FinishNotes, KeepTheirLinesWhateverTheBookSays)
{
    // Notes are lines of fields parted by tabs, so a tab or line break inside a value would split
    // it. Each becomes a space on the way through.
    finishnotes::Notes notes{"A\ttitle\nin two lines",
                             "Ada",
                             "en",
                             "resource00000.jpg",
                             {{1, 3, "One"}, {2, 0, "Lost\tplace"}},
                             {"हमारी", "किता\tबें"}};
    // The two added lines must be skipped: one has an unknown key, the other a level that is not a
    // number. That is why the outline still has two entries.
    const finishnotes::Notes read =
        finishnotes::read(finishnotes::write(notes) + "unknown\tkey\noutline\tx\t1\tbad\n");
    EXPECT_EQ(read.title, "A title in two lines");
    EXPECT_EQ(read.author, "Ada");
    EXPECT_EQ(read.language, "en");
    EXPECT_EQ(read.cover, "resource00000.jpg");
    ASSERT_EQ(read.outline.size(), 2u);
    EXPECT_EQ(read.outline[1].title, "Lost place");
    EXPECT_EQ(read.outline[1].level, 2);
    EXPECT_EQ(read.outline[0].target, 3);
    EXPECT_EQ(read.texts, (std::vector<std::string>{"हमारी", "किता बें"}));

    // The prefix must stand at the very start and digits must fill the rest; anything else gives
    // -1.
    EXPECT_EQ(finishnotes::targetOf("tarnwick-link:12", finishnotes::kLinkPrefix), 12);
    EXPECT_EQ(finishnotes::targetOf("tarnwick-link:1x", finishnotes::kLinkPrefix), -1);
    EXPECT_EQ(finishnotes::targetOf("https://h/tarnwick-anchor:3", finishnotes::kLinkPrefix), -1);
}
