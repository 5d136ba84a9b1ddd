// The finishing program on its own, on a page the real renderer made.

#include "pdffacts.h"
#include "runner.h"
#include "testsupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const char *const kMarker = "style=\"position: absolute; display: block; width: 1px; height: 1px\"";

TEST(PdfFinish, TurnsMarkersIntoPlacesAndDropsWhatPointsIntoTheDisk)
{
    TempHome temp;
    const fs::path html = temp.Path() / "page.html";
    std::ofstream(html) << "<html><body><p><a href=\"#tarnwick-link-1\">to the heading</a> "
                           "<a href=\"#tarnwick-link-7\">to nowhere</a> "
                           "<a href=\"other.html\">to a file</a> "
                           "<a href=\"https://example.org/\">to the web</a> "
                           "<a href=\"https://example.org/#tarnwick-anchor-1\">posing</a></p>"
                           "<h1 style=\"page-break-before: always\"><a href=\"#tarnwick-anchor-1\" "
                        << kMarker << "></a>Heading</h1></body></html>";
    const fs::path raw = temp.Path() / "raw.pdf";
    const auto rendered = m2htest::run({"wkhtmltopdf", "--quiet", html.string(), raw.string()});
    ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
    std::ofstream(temp.Path() / "page.notes") << "tarnwick-notes 1\ntitle\tFinished\n"
                                                 "cover\tmissing.jpg\noutline\t1\t1\tHeading\n"
                                                 "outline\t1\t9\tLost\n";

    const fs::path pdf = temp.Path() / "book.pdf";
    const auto finished =
        m2htest::run({PDFFINISH_PATH, "--notes", (temp.Path() / "page.notes").string(),
                      "--margin-bottom", "19", raw.string(), pdf.string()});
    ASSERT_EQ(finished.exitCode, 0) << finished.err;
    // A cover that cannot be read costs the cover page, not the book.
    EXPECT_NE(finished.err.find("missing.jpg cannot be read"), std::string::npos) << finished.err;

    const PdfFacts facts = ReadPdfFacts(pdf);
    ASSERT_EQ(facts.pageHeights.size(), 2u);
    EXPECT_EQ(facts.WordsOn(1).front().text, "to");
    // A web address that ends like a marker stays a web address and marks nothing.
    ASSERT_EQ(facts.links.size(), 3u);
    EXPECT_EQ(facts.links[0].targetPage, 2);
    EXPECT_EQ(facts.links[1].uri, "https://example.org/");
    EXPECT_EQ(facts.links[2].uri, "https://example.org/#tarnwick-anchor-1");
    ASSERT_EQ(facts.outline.size(), 1u);
    EXPECT_EQ(facts.outline[0].title, "Heading");
    EXPECT_EQ(facts.outline[0].page, 2);
    EXPECT_EQ(facts.WordsOn(2).back().text, "2");
}

TEST(PdfFinish, WhatIsNoPdfFailsWithItsReasonAndLeavesNothing)
{
    TempHome temp;
    const fs::path input = temp.Path() / "raw.pdf";
    std::ofstream(input) << "%PDF-1.4 and then nothing of a PDF";
    const fs::path output = temp.Path() / "book.pdf";
    const auto r = m2htest::run({PDFFINISH_PATH, input.string(), output.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "tarnwick-reason: damaged-pdf\n");
    EXPECT_TRUE(r.err.starts_with("pdffinish: ")) << r.err;
    EXPECT_EQ(ListFolder(temp.Path()), "raw.pdf");

    EXPECT_EQ(m2htest::run({PDFFINISH_PATH, input.string()}).exitCode, 2);
    EXPECT_EQ(
        m2htest::run({PDFFINISH_PATH, "--margin-bottom", "x", input.string(), output.string()})
            .exitCode,
        2);
}

} // namespace
