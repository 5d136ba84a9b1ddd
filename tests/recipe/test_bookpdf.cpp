// What the finished PDF holds, end to end with the real tools: reading-size text on every
// page size, the cover, bookmarks, working links, metadata, page numbers, no private paths.

#include "linkedbook.h"
#include "pdffacts.h"
#include "recipefixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;

namespace {

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

class BookPdf : public EachRenderer
{
};
TARNWICK_EACH_RENDERER(BookPdf);

TEST_P(BookPdf, BodyTextPrintsAtReadingSizeOnEveryPageSize)
{
    const std::pair<int32_t, int32_t> sizes[] = {{210, 297}, {148, 210}};
    for (const auto &[width, height] : sizes) {
        m_options.PageWidth = PaperLength::FromMillimetres(width);
        m_options.PageHeight = PaperLength::FromMillimetres(height);
        for (const char *book : {"sample.azw", "oldformat.azw", "hybrid.azw", "cp1252.azw",
                                 "hostile.azw", "linked.azw", "linked-old.azw"}) {
            SCOPED_TRACE(std::string(book) + " on " + std::to_string(width) + " x " +
                         std::to_string(height));
            const fs::path pdf = Convert(book);
            const PdfFacts facts = ReadPdfFacts(pdf);
            fs::remove(pdf);
            // About 10.5 to 12 pt type.
            EXPECT_GE(facts.DominantWordHeight(), 12.0);
            EXPECT_LE(facts.DominantWordHeight(), 14.5);
            EXPECT_NEAR(facts.pageHeights.front(), height * 72 / 25.4, 1);
        }
    }
}

TEST_P(BookPdf, ALinkedBookHasItsCoverBookmarksLinksMetadataAndPageNumbers)
{
    for (const auto &[book, levels] : kLinkedBooks) {
        SCOPED_TRACE(book);
        const fs::path pdf = Convert(book);
        const PdfFacts facts = ReadPdfFacts(pdf);

        const std::string info = RunProcess({"pdfinfo", pdf.string()}).Output;
        EXPECT_TRUE(Contains(info, "Title:           Linked Sample\n")) << info;
        EXPECT_TRUE(Contains(info, "Author:          Ada Testwright\n"));
        EXPECT_TRUE(Contains(info, "Creator:         Tarnwick\n"));

        // The cover alone on the first page, as large as fits: 600 x 900 on A4 is as high
        // as the page.
        EXPECT_TRUE(facts.WordsOn(1).empty());
        const std::string coverImages =
            RunProcess({"pdfimages", "-list", "-f", "1", "-l", "1", pdf.string()}).Output;
        EXPECT_TRUE(Contains(coverImages, "   600   900 ")) << coverImages;

        // Each bookmark opens the page its heading is on, at the heading.
        ASSERT_EQ(facts.outline.size(), kLinkedBookTitles.size());
        for (size_t i = 0; i < kLinkedBookTitles.size(); ++i) {
            const PdfBookmark &mark = facts.outline[i];
            SCOPED_TRACE(kLinkedBookTitles[i]);
            EXPECT_EQ(mark.title, kLinkedBookTitles[i]);
            EXPECT_EQ(mark.level, levels[i]);
            const std::string firstWord =
                kLinkedBookTitles[i].substr(0, kLinkedBookTitles[i].find(' '));
            bool found = false;
            for (const PdfWord &word : facts.WordsOn(mark.page))
                found = found || (word.text == firstWord && word.top >= mark.top &&
                                  word.top < mark.top + 25);
            EXPECT_TRUE(found) << "page " << mark.page << " at " << mark.top;
        }

        // Cross references go where their bookmarks go; addresses out of the book stay.
        std::set<std::pair<int, long>> linkTargets;
        std::set<std::string> uris;
        for (const PdfLink &link : facts.links) {
            if (link.uri.empty())
                linkTargets.emplace(link.targetPage, std::lround(link.targetTop));
            else
                uris.insert(link.uri);
        }
        for (const char *target : {"3.1 Cross References", "1.2.1 A Detour",
                                   "Chapter 1: Setting Out", "2.1 A Wide Table"}) {
            const auto mark = std::find_if(facts.outline.begin(), facts.outline.end(),
                                           [&](const PdfBookmark &m) { return m.title == target; });
            ASSERT_NE(mark, facts.outline.end());
            EXPECT_TRUE(linkTargets.contains({mark->page, std::lround(mark->top)})) << target;
        }
        EXPECT_EQ(uris,
                  (std::set<std::string>{"https://example.org/tarnwick", "http://example.com/plain",
                                         "mailto:reader@example.org"}));

        // A number at the foot of every page but the cover.
        for (int page = 2; page <= int(facts.pageHeights.size()); ++page) {
            const std::vector<PdfWord> words = facts.WordsOn(page);
            ASSERT_FALSE(words.empty()) << page;
            EXPECT_EQ(words.back().text, std::to_string(page));
            EXPECT_GT(words.back().top, facts.pageHeights[size_t(page - 1)] - 15 * 72 / 25.4);
        }

        // Nothing in the file, however it is stored, points into the disk.
        const std::string bytes =
            RunProcess({"qpdf", "--qdf", "--object-streams=disable", pdf.string(), "-"}).Output;
        ASSERT_GT(bytes.size(), 10000u);
        EXPECT_FALSE(Contains(bytes, "file:"));
        // Nor is anything left of the marks of places, as annotations or as names.
        EXPECT_FALSE(Contains(bytes, "tarnwick-"));
        EXPECT_FALSE(Contains(bytes, m_home.Path().string()));
        EXPECT_FALSE(Contains(bytes, m_home.Workspace().string()));
        if (const char *home = std::getenv("HOME"); home && std::string(home).size() > 1) {
            EXPECT_FALSE(Contains(bytes, home));
        }
    }
}

TEST_P(BookPdf, ABookWithoutContentsCoverOrLinksStillConverts)
{
    const PdfFacts facts = ReadPdfFacts(Convert("cp1252.azw"));
    EXPECT_FALSE(facts.WordsOn(1).empty()) << "no cover page";
    EXPECT_TRUE(facts.links.empty());
    // Without a table of contents the headings make the outline.
    ASSERT_EQ(facts.outline.size(), 1u);
    EXPECT_EQ(facts.outline[0].title, "Café “CP1252” Sample");
    EXPECT_EQ(facts.outline[0].page, 1);
    EXPECT_EQ(facts.WordsOn(1).back().text, "1");
}

} // namespace
