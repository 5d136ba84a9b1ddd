#include "flowgroups.h"
#include "htmlsanitizer.h"

#include <gtest/gtest.h>

using namespace m2h;

namespace {

const std::string kBreak(kPageBreak);

} // namespace

// A long flow is cut at a page break once enough blocks came before since the last cut: its
// plain containers close before the next content and open again without their ids.
TEST(FlowGroups, ALongFlowIsCutAtItsPageBreaksIntoContainersOfItsOwn)
{
    const std::string open = "<div class=\"part\" lang=\"en\"><section id=\"s\" class=\"c\">";
    const std::string reopened = "<div class=\"part\" lang=\"en\"><section class=\"c\">";
    const std::string body = open + "<p id=\"a\">a</p><p>b</p>" + kBreak + "\n<p>c</p>" + kBreak +
                             "<p>d</p><p>e</p>" + kBreak + "<p>f</p></section></div>";
    EXPECT_EQ(groupLongFlows(body, 2), open + "<p id=\"a\">a</p><p>b</p>" + kBreak +
                                           "\n</section></div>" + reopened + "<p>c</p>" + kBreak +
                                           "<p>d</p><p>e</p>" + kBreak + "</section></div>" +
                                           reopened + "<p>f</p></section></div>");

    // The elements that close right after the break close before the cut; what opens next
    // starts the group.
    const std::string chapters = "<div class=\"book\"><div class=\"ch\"><p>a</p><p>b</p>" + kBreak +
                                 "</div><div class=\"ch\"><p>c</p></div></div>";
    EXPECT_EQ(groupLongFlows(chapters, 2),
              "<div class=\"book\"><div class=\"ch\"><p>a</p><p>b</p>" + kBreak +
                  "</div></div><div class=\"book\"><div class=\"ch\"><p>c</p></div></div>");
}

// Where a cut would restart a numbering or a table, or nothing holds the flow, or the flow is
// short, it stays as it is.
TEST(FlowGroups, NoCutInsideAListOrATableOrInAShortFlow)
{
    const struct
    {
        const char *name;
        std::string body;
    } cases[] = {
        {"a list", "<div><ol><li>a</li><li>b</li><li>" + kBreak + "c</li></ol></div>"},
        {"a table", "<div><table><tr><td><p>a</p><p>b</p>" + kBreak + "c</td></tr></table></div>"},
        {"nothing open", "<p>a</p><p>b</p>" + kBreak + "<p>c</p>"},
        {"a short flow", "<div><p>a</p>" + kBreak + "<p>b</p></div>"},
        {"nothing after the break", "<div><p>a</p><p>b</p>" + kBreak + "</div>\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(groupLongFlows(c.body, 2), c.body) << c.name;
}
