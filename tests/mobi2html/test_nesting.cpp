#include "htmlsanitizer.h"
#include "htmlwriter.h"
#include "openelements.h"
#include "textcodec.h"

#include <gtest/gtest.h>

using namespace m2h;

namespace {

std::string repeated(std::string_view piece, size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The deepest <div> nesting of markup that has no other elements, and whether every <div>
// is closed again.
std::pair<size_t, bool> divDepth(std::string_view html)
{
    size_t depth = 0;
    size_t deepest = 0;
    for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        if (html.substr(at, 4) == "<div") {
            deepest = std::max(deepest, ++depth);
        } else if (html.substr(at, 5) == "</div") {
            if (depth == 0)
                return {deepest, false};
            --depth;
        }
    }
    return {deepest, depth == 0};
}

} // namespace

TEST(Nesting, ElementsDeeperThanTheLimitLoseTheirTagsAndKeepTheirText)
{
    // Each level holds a word before and after the level inside it.
    const size_t levels = kDeepestNesting + 500;
    std::string html;
    for (size_t i = 0; i < levels; ++i)
        html += "<div>a" + std::to_string(i) + ' ';
    for (size_t i = levels; i-- > 0;)
        html += "z" + std::to_string(i) + " </div>";
    html = sanitizeHtml(html);

    const std::string flat = flattenDeepNesting(html);
    EXPECT_EQ(plainText(flat), plainText(html));
    const auto [deepest, closed] = divDepth(flat);
    EXPECT_EQ(deepest, kDeepestNesting);
    EXPECT_TRUE(closed);
    // The words of the deepest levels still come in order, now side by side.
    const std::string last = std::to_string(levels - 1);
    EXPECT_NE(flat.find("a" + last + " z" + last + " z" + std::to_string(levels - 2)),
              std::string::npos);
}

// Elements that a parser closes by themselves are no deeper for being left open.
TEST(Nesting, ElementsClosedImplicitlyAreNotCountedAsNested)
{
    const size_t many = kDeepestNesting * 2;
    for (const std::string &html : {
             repeated("<p>para", many),
             "<ul>" + repeated("<li>item", many) + "</ul>",
             "<dl>" + repeated("<dt>term<dd>meaning", many) + "</dl>",
             "<table>" + repeated("<tr><td>cell<td>cell", many) + "</table>",
         }) {
        EXPECT_EQ(flattenDeepNesting(html), html) << html.substr(0, 20);
    }
}

TEST(Nesting, ADocumentDeeperThanTheLimitIsFlattenedAcrossItsParts)
{
    // Two parts, each leaving more than half the limit open.
    Book book;
    const size_t half = kDeepestNesting / 2 + 100;
    book.parts = {"<html><body>" + repeated("<div>", half) + "first</body></html>",
                  "<html><body>" + repeated("<div>", half) + "second" + repeated("</div>", half) +
                      "</body></html>"};
    const std::string html = buildDocument(book).html;
    const size_t body = html.find("<body>");
    ASSERT_NE(body, std::string::npos);
    EXPECT_LE(divDepth(std::string_view(html).substr(body)).first, kDeepestNesting);
    EXPECT_NE(html.find("second"), std::string::npos);
    EXPECT_LT(html.find("first"), html.find("second"));
}
