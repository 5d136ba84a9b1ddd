/*
 * Feeds small hand-built books to bookparts::split and checks the documents that come back: where
 * the book is cut, which tags are closed and reopened, and how links, marks, ids and styles are
 * rewritten. The helpers form a frame around a body: one writes a book part, one puts head and
 * tail around it and splits it, one strips the frame off a result again. Tests that need further
 * options call bookparts::split themselves with the same frame. The tests share only constant
 * strings, so they can run in any order.
 */
#include "bookparts.h"

#include <gtest/gtest.h>

namespace {

// The zoom rule is here for the scaling test, which expects 1.500 to become 0.750. The newline
// after the body tag is what bodyOf skips, so the two must change together.
const std::string kHead = "<!DOCTYPE html>\n<html>\n<head>\n<style>\nhtml { zoom: 1.500 "
                          "!important; }\n</style>\n</head>\n<body>\n";
const std::string kTail = "</body>\n</html>\n";

// A part of a book as mobi2html writes it: a page break before all but the first.
std::string part(int number, const std::string &content)
{
    // The anchor is numbered as well, so part(1, "b") has the id part1 and ids stay distinct when
    // parts are joined into one book.
    return std::string("<div class=\"p\"") +
           (number > 0 ? " style=\"page-break-before: always\"" : "") + "><a id=\"part" +
           std::to_string(number) + "\"></a>" + content + "</div>\n";
}

std::vector<std::string> htmlOf(const std::vector<bookparts::Part> &parts)
{
    // Only the text is kept; tests that look at namedAfter use the parts themselves.
    std::vector<std::string> html;
    for (const bookparts::Part &part : parts)
        html.push_back(part.html);
    return html;
}

// With the default size of 1 any content reaches the limit, so a book is cut at every page break
// where a cut is allowed, and the number of results tells which breaks were accepted.
std::vector<std::string> split(const std::string &body, size_t partBytes = 1)
{
    bookparts::Options options;
    options.documentName = "book.html";
    options.partBytes = partBytes;
    return htmlOf(bookparts::split(kHead + body + kTail, options));
}

std::string bodyOf(const std::string &document)
{
    // The document must have a body tag, whose length is the 6 added here.
    size_t begin = document.find("<body>") + 6;
    // The comparison adds 1 for a newline and 0 for anything else, so a part compares equal
    // whether or not its body starts on a new line.
    begin += document[begin] == '\n';
    return document.substr(begin, document.rfind("</body>") - begin);
}

} // namespace

TEST(BookParts, ABookIsCutWhereItsPagesBreakIntoWholeDocuments)
{
    const std::string one = part(0, "<p>one</p>");
    const std::string two = part(1, "<p>two</p>");
    const std::string three = part(2, "<p>three</p>");
    const auto parts = split(one + two + three);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(bodyOf(parts[0]), one);
    EXPECT_EQ(bodyOf(parts[1]), two);
    EXPECT_EQ(bodyOf(parts[2]), three);
    for (const std::string &document : parts) {
        EXPECT_TRUE(document.starts_with("<!DOCTYPE html>")) << document;
        EXPECT_TRUE(document.ends_with(kTail)) << document;
    }

    // Small parts stay together until they reach the size asked for.
    const auto joined = split(one + two + three, one.size() + two.size());
    // The first part is 50 bytes and the second 84. With a limit of 134 the break after the first
    // comes too early, while the second reaches the limit exactly, which is enough for a cut. The
    // head does not count, or the first cut would come sooner.
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(bodyOf(joined[0]), one + two);
    EXPECT_EQ(bodyOf(joined[1]), three);

    // Or until they hold as many places as a part may, whatever their size.
    bookparts::Options options;
    // A megabyte is far more than this book holds, so only the limit of two places can cause the
    // cut.
    options.partBytes = 1 << 20;
    options.placesNamed = "place:";
    options.mostPlaces = 2;
    const std::string places = "<p><a href=\"place:1\"></a>a</p><p><a href=\"place:2\"></a>b</p>";
    const auto full = bookparts::split(kHead + part(0, places) + two + three + kTail, options);
    ASSERT_EQ(full.size(), 2u);
    // The later parts hold no marks, so nothing separates them. The first part is not compared
    // because its marks are rewritten.
    EXPECT_EQ(bodyOf(full[1].html), two + three);
}

TEST(BookParts, ACutInsideBlocksClosesThemAndOpensThemAgainWithoutTheirIds)
{
    // An old-format book: one part, its page breaks empty blocks inside it.
    const std::string body = "<div id=\"b\" class=\"book\"><section><p>one</p>"
                             "<div style=\"page-break-after: always\"></div>"
                             "<p>two</p></section></div>\n";
    const auto parts = split(body);
    ASSERT_EQ(parts.size(), 2u);
    // The closing tags of section and div are added by the cut, innermost first.
    EXPECT_EQ(bodyOf(parts[0]), "<div id=\"b\" class=\"book\"><section><p>one</p>"
                                "<div style=\"page-break-after: always\"></div></section></div>");
    // The class comes back so that styles still apply; the id does not, so it stays with the first
    // part alone. The closing tags and the last newline are the book's own.
    EXPECT_EQ(bodyOf(parts[1]), "<div class=\"book\"><section><p>two</p></section></div>\n");

    // Blocks that close right after the break close in the first part, and nothing opens again.
    const std::string closed = "<div class=\"c\"><p>one</p><div style=\"page-break-after: "
                               "always\"></div>\n</div>";
    const std::string next = "<div class=\"c\"><p>two</p></div>";
    const auto apart = split(closed + next);
    ASSERT_EQ(apart.size(), 2u);
    // The cut moves past the closing tag that follows the break. Cutting right at the break would
    // open an empty div of class c at the start of the second part.
    EXPECT_EQ(bodyOf(apart[0]), closed);
    EXPECT_EQ(bodyOf(apart[1]), next);
}

TEST(BookParts, AStretchWithoutPageBreaksIsCutAfterAParagraphOnceItIsTooLong)
{
    bookparts::Options options;
    options.partBytes = 1;
    // The first paragraph ends 19 bytes into the body, tags included, which is below 25. The list
    // passes that length, but the cut waits for the end of the next paragraph outside it.
    options.longestPart = 25;
    const std::string body = "<div><p>one two</p><ol><li>three four five</li></ol><p>six</p>"
                             "<p>seven</p></div>\n";
    const auto parts = htmlOf(bookparts::split(kHead + body + kTail, options));
    // Not after the first paragraph, which is not long enough, nor inside the list.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(bodyOf(parts[0]),
              "<div><p>one two</p><ol><li>three four five</li></ol><p>six</p></div>");
    // What is left after the cut is shorter than the limit, so no third part follows.
    EXPECT_EQ(bodyOf(parts[1]), "<div><p>seven</p></div>\n");
}

TEST(BookParts, NoCutWhereItWouldRestartANumberingOrATable)
{
    // In the list that starts at 4 this item is number 5; a list opened again with the same tag
    // would count it as 4.
    const std::string breakHere = "<li style=\"page-break-before: always\">b</li>";
    const struct
    {
        const char *name;
        std::string body;
        // 1 means the break was passed over, 2 that it was taken. The avoid-page case has the word
        // page in its value, so finding that word is not enough to make a break.
        size_t parts;
    } cases[] = {
        {"a list", "<ol start=\"4\"><li>a</li>" + breakHere + "</ol>", 1},
        {"a table",
         "<table><tr><td>a</td></tr><tr style=\"break-before: page\"><td>b</td></tr>"
         "</table>",
         1},
        {"after the list", "<ol><li>a</li></ol>" + part(1, "b"), 2},
        {"break-before: avoid-page is no break",
         part(0, "a") + "<div style=\"break-before: avoid-page\">b</div>", 1},
        {"a tag in a comment or a style",
         part(0, "a") + "<!-- <div style=\"page-break-before: always\"> --><style>p{}</style>", 1},
        {"no page breaks", "<p>a</p><p>b</p>", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(split(c.body).size(), c.parts) << c.name;
}

TEST(BookParts, LinksLeadToTheBooksFileTheZoomIsScaledAndTheStyleComesLast)
{
    bookparts::Options options;
    // The space and the # have to be escaped in a link: a bare # would start the fragment too
    // early and cut the file name short.
    options.documentName = "my book #1.html";
    options.zoomScale = 0.5;
    // It gets a style element of its own right before the head ends. Coming after the book's
    // rules, it wins over those of equal weight.
    options.style = "table { width: auto; }\n";
    const auto parts = htmlOf(bookparts::split(
        kHead +
            "<p><a href=\"#chapter-3\">a</a> <a class=x href='#top'>b</a> "
            "<a href=\"https://example.org/#x\">c</a> <svg><use href=\"#shape\"/></svg></p>" +
            kTail,
        options));
    ASSERT_EQ(parts.size(), 1u);
    const std::string &document = parts[0];
    EXPECT_NE(document.find("<a href=\"my%20book%20%231.html#chapter-3\">a</a>"), std::string::npos)
        << document;
    // The unquoted class and the single quotes survive, so the address is changed within the tag
    // and the tag is not written anew.
    EXPECT_NE(document.find("<a class=x href='my%20book%20%231.html#top'>b</a>"), std::string::npos)
        << document;
    EXPECT_NE(document.find("href=\"https://example.org/#x\""), std::string::npos) << document;
    // An svg use element needs its shape in the same document, so only the links of a elements are
    // led to the book's file.
    EXPECT_NE(document.find("<use href=\"#shape\"/>"), std::string::npos) << document;
    EXPECT_NE(document.find("html { zoom: 0.750 !important; }"), std::string::npos) << document;
    EXPECT_NE(document.find("<style>\ntable { width: auto; }\n</style>\n</head>"),
              std::string::npos)
        << document;
}

TEST(BookParts, MarkLinksCanBeTakenOutKeepingTheirWords)
{
    bookparts::Options options;
    options.unwrapLinksTo = "mark:";
    // A kept class leaves a span with that class alone: "m big" becomes "big". It has to match a
    // whole word, so "bigger" leaves only its text.
    options.keepClassOfUnwrapped = "big";
    const auto parts = htmlOf(bookparts::split(
        kHead +
            "<p><a class=\"m\" href=\"mark:0\">one</a> <a "
            "href=\"#x\"><a href='mark:1'><b>two</b></a></a> <a class=\"m big\" "
            "href=\"mark:2\">three</a> <a class=\"big\" href=\"mark:3\">3</a> <a "
            "class=\"bigger\" href=\"mark:4\">four</a> <a class=\"big\" href=\"mark:5\">5</a>"
            "<b> <a class=\"big\" href=\"mark:6\">6</a></b></p>" +
            kTail,
        options));
    ASSERT_EQ(parts.size(), 1u);
    // Marks 2 and 3 have just a space between them and share one span, while the b tag keeps 5 and
    // 6 apart. Around "two" the inner closing tag goes with its mark and the outer one stays with
    // the link to #x.
    EXPECT_EQ(bodyOf(parts[0]),
              "<p>one <a href=\"#x\"><b>two</b></a> <span class=\"big\">three 3</span> four "
              "<span class=\"big\">5</span><b> <span class=\"big\">6</span></b></p>");
}

TEST(BookParts, MarksOfPlacesBecomeIdsThatEachPartLinksToUnseen)
{
    bookparts::Options options;
    options.documentName = "book.html";
    options.partBytes = 1;
    options.placesNamed = "place:";
    // The mark follows text, so it cannot hand its place to the paragraph and stays as an element.
    const std::string one = part(0, "<p>one <a class=\"m\" href=\"place:1\"></a><a "
                                    "href=\"place:x\">x</a></p>");
    const std::string two = part(1, "<p>two <b><a href='place:3' class=m></a>2</b> <a "
                                    "href=\"#link-1\">back</a> <a href=\"place:\">y</a></p>");
    const auto parts = bookparts::split(kHead + one + two + kTail, options);
    ASSERT_EQ(parts.size(), 2u);
    // Only a mark with a number makes a place; links to places in the document lead to the
    // book's file, other addresses stay.
    EXPECT_EQ(bodyOf(parts[0].html),
              part(0, "<p>one <a class=\"m\" id=\"place:1\"></a><a "
                      "href=\"place:x\">x</a></p>") +
                  "<div style=\"display: none\"><a href=\"#place:1\"></a></div>");
    // The id takes the position of the address in the tag, before the class here and after it in
    // the first part. The hidden link names its place without a file, as the place is in this same
    // part, and stands after the part's last newline.
    EXPECT_EQ(bodyOf(parts[1].html),
              part(1, "<p>two <b><a id=\"place:3\" class=m></a>2</b> <a "
                      "href=\"book.html#link-1\">back</a> <a href=\"place:\">y</a></p>") +
                  "<div style=\"display: none\"><a href=\"#place:3\"></a></div>");
    // The places carry their own names as ids here, so there is no other name to report.
    for (const bookparts::Part &part : parts)
        EXPECT_TRUE(part.namedAfter.empty());
}

// A mark first in a box leaves no element: the box is the place, named after its id where it
// has one that a link can name and no element before it had; else the mark stays.
TEST(BookParts, AMarkFirstInABoxMakesTheBoxThePlace)
{
    const struct
    {
        const char *name;
        std::string body;
        std::string written; // the body as printed, the hidden links left out
        // Two places that share a box also share one hidden link.
        std::string linked;  // the elements the hidden links lead to
        std::vector<std::pair<std::string, std::string>> namedAfter;
    } cases[] = {
        {"a paragraph without an id",
         "<p>\n <a class=m href=\"place:1\"></a>one</p>",
         "<p id=\"place:1\">\n one</p>",
         "#place:1",
         {}},
        {"two places at the start of a heading with an id",
         "<h2 class=\"c\" id=\"ch-2\"><a class=m href=\"place:1\"></a><a class=m "
         "href=\"place:2\"></a>Two</h2>",
         "<h2 class=\"c\" id=\"ch-2\">Two</h2>",
         "#ch-2",
         {{"ch-2", "place:1"}, {"ch-2", "place:2"}}},
        {"an id that an element before it had",
         "<p id=\"a\">x</p><p id=\"a\"><a class=m href=\"place:1\"></a>y</p>",
         "<p id=\"a\">x</p><p id=\"a\"><a class=m id=\"place:1\"></a>y</p>",
         "#place:1",
         {}},
        {"an id a link would have to escape",
         "<div id=\"a b\"><a class=m href=\"place:1\"></a>y</div>",
         "<div id=\"a b\"><a class=m id=\"place:1\"></a>y</div>",
         "#place:1",
         {}},
        {"not a box",
         "<span><a class=m href=\"place:1\"></a>y</span>",
         "<span><a class=m id=\"place:1\"></a>y</span>",
         "#place:1",
         {}},
    };
    for (const auto &c : cases) {
        bookparts::Options options;
        options.placesNamed = "place:";
        const auto parts = bookparts::split(kHead + c.body + kTail, options);
        ASSERT_EQ(parts.size(), 1u) << c.name;
        const std::string body = bodyOf(parts[0].html);
        // The hidden links come last in the body, so everything before them is the printed text.
        const size_t hidden = body.find("<div style=\"display: none\">");
        ASSERT_NE(hidden, std::string::npos) << c.name << ": " << body;
        EXPECT_EQ(body.substr(0, hidden), c.written) << c.name;
        EXPECT_EQ(body.substr(hidden),
                  "<div style=\"display: none\"><a href=\"" + c.linked + "\"></a></div>")
            << c.name;
        // Pairs of the box's id and the place it stands for, in the order of the marks. A box that
        // was given the place's name as its id adds no pair.
        EXPECT_EQ(parts[0].namedAfter, c.namedAfter) << c.name;
    }
}

TEST(BookParts, ADocumentWithoutABodyOrWithBrokenMarkupStaysWhole)
{
    for (const std::string &html :
         {std::string("<p>no body</p>"), std::string("<body"),
          kHead + "<div style=\"page-break-before: always\"<p>x", kHead + "</div></div><p>x</p><",
          kHead + "<style>never closed"}) {
        bookparts::Options options;
        // At this size a single accepted page break would be enough for a cut.
        options.partBytes = 1;
        const auto parts = bookparts::split(html, options);
        ASSERT_EQ(parts.size(), 1u) << html;
        // Only the length is compared: nothing may be added or dropped, neither closing tags for
        // open blocks nor the stray ones in the input.
        EXPECT_EQ(parts[0].html.size(), html.size()) << html;
    }
}
