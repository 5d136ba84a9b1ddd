// How the finished PDF is set, end to end with the real tools: lists keep their markers,
// every part of a new-format book starts a page, headings stay with their text.

#include "pdffacts.h"
#include "recipefixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <regex>

namespace fs = std::filesystem;

namespace {

bool HasLine(const std::string &text, const std::string &pattern)
{
    return std::regex_search(text, std::regex("(^|\n) *" + pattern + "($|\n)"));
}

class TypesetPdf : public EachRenderer
{
};
TARNWICK_EACH_RENDERER(TypesetPdf);

TEST_P(TypesetPdf, ListsOfANewFormatBookKeepTheirNumbersAndBullets)
{
    const fs::path pdf = Convert("typeset.azw");
    const std::string text = RunProcess({"pdftotext", "-layout", pdf.string(), "-"}).Output;
    // The book's own list-style-type, start and value; the contents page, whose style sheet
    // takes the markers off its own list, keeps it so.
    for (const char *line :
         {R"(1\. Open the book you want to read\.)", R"(2\. Choose the page size.*)",
          R"(4\. Read the finished PDF on any device\.)", R"(c\. Lettered item one\.)",
          R"(f\. Lettered item two\.)", "Chapter 1: Steps and Points"}) {
        EXPECT_TRUE(HasLine(text, line)) << line << "\n" << text;
    }

    // Bullets are drawn, not written: something dark left of each item.
    const PdfFacts facts = ReadPdfFacts(pdf);
    int bullets = 0;
    for (const PdfWord &word : facts.words) {
        if (word.text != "Bullet")
            continue;
        ++bullets;
        const Picture page = DrawPage(pdf, word.page, m_home.Path());
        EXPECT_LT(page.Darkest(word.left - 16, word.top, word.left - 2, word.bottom), 128)
            << "no bullet before the item at " << word.top << " on page " << word.page;
        EXPECT_EQ(page.Darkest(word.left - 40, word.top, word.left - 24, word.bottom), 255);
    }
    EXPECT_EQ(bullets, 3);
}

// The first words of a page, as one string.
std::string PageStart(const PdfFacts &facts, int page, size_t count)
{
    std::string text;
    const std::vector<PdfWord> words = facts.WordsOn(page);
    for (size_t i = 0; i < std::min(count, words.size()); ++i)
        text += (i ? " " : "") + words[i].text;
    return text;
}

// Chapter 3's forty headings of sections of one to eight lines: each has a line of its text
// under it on its page. (The renderer leaves an invisible copy of a heading that it moved on
// in the margin below the text; only the text block counts.) The headings counted.
int SectionHeadingsFollowedByText(const PdfFacts &facts)
{
    const double footer = 19 * 72 / 25.4; // the bottom margin on A4
    int headings = 0;
    for (const PdfWord &word : facts.words) {
        const double textBottom = facts.pageHeights[size_t(word.page - 1)] - footer;
        if (word.text != "Section" || word.bottom > textBottom ||
            PageStart(facts, word.page, 1) == "Table")
            continue;
        ++headings;
        bool followed = false;
        for (const PdfWord &below : facts.WordsOn(word.page))
            followed = followed || (below.top > word.bottom && below.bottom <= textBottom);
        EXPECT_TRUE(followed) << "a heading ends page " << word.page;
    }
    return headings;
}

TEST_P(TypesetPdf, EveryPartOfANewFormatBookStartsAPageAndHeadingsGoWithTheirText)
{
    const PdfFacts facts = ReadPdfFacts(Convert("typeset.azw"));
    const int pages = int(facts.pageHeights.size());
    // The title page, three chapters and calibre's contents page, each from the top of a page.
    std::vector<std::string> starts;
    for (int page = 1; page <= pages; ++page) {
        const std::string start = PageStart(facts, page, 3);
        if (start.starts_with("Typeset") || start.starts_with("Chapter") ||
            start.starts_with("Table"))
            starts.push_back(start);
    }
    EXPECT_EQ(starts,
              (std::vector<std::string>{"Typeset Sample Lists,", "Chapter 1: Steps", "Chapter 2: A",
                                        "Chapter 3: Sections", "Table of Contents"}));

    EXPECT_EQ(SectionHeadingsFollowedByText(facts), 40);
}

// A book made as old format sets its headings in <font size> (calibre: <font size="4"><b>).
TEST_P(TypesetPdf, HeadingsOfAnOldFormatBookGoWithTheirText)
{
    EXPECT_EQ(SectionHeadingsFollowedByText(ReadPdfFacts(Convert("typeset-old.azw"))), 40);
}

// A book with a cover page: the cover alone on the first page, and no page after it that
// holds nothing but its number.
TEST_P(TypesetPdf, NoPageIsLeftEmpty)
{
    for (const char *book : {"linked.azw", "sample.azw", "hybrid.azw", "oldformat.azw"}) {
        SCOPED_TRACE(book);
        const PdfFacts facts = ReadPdfFacts(Convert(book));
        for (int page = 2; page <= int(facts.pageHeights.size()); ++page)
            EXPECT_GT(facts.WordsOn(page).size(), 1u) << "page " << page;
    }
}

} // namespace

namespace {

struct PrintedLine
{
    double top = 0;
    double height = 0; // of its tallest word box
    std::string text;
};

// The lines of a page, top to bottom: words at the same height, joined by spaces.
std::vector<PrintedLine> LinesOn(const PdfFacts &facts, int page)
{
    std::vector<PrintedLine> lines;
    for (const PdfWord &word : facts.WordsOn(page)) {
        if (lines.empty() || std::abs(lines.back().top - word.top) > 1) {
            lines.push_back({word.top, 0, word.text});
        } else {
            lines.back().text += ' ' + word.text;
        }
        lines.back().height = std::max(lines.back().height, word.bottom - word.top);
    }
    return lines;
}

} // namespace

// Body text, however the book sets it (<font size> in paragraphs of the default size, CSS),
// has its lines 1.2 to 1.4 times the type size apart and about 66 characters long on A4.
TEST_P(TypesetPdf, LinesAreEvenlySpacedAndOfABooksMeasure)
{
    for (const char *book : {"linked-old.azw", "linked.azw", "sample.azw", "typeset.azw"}) {
        SCOPED_TRACE(book);
        const PdfFacts facts = ReadPdfFacts(Convert(book));
        const double body = facts.DominantWordHeight();
        std::map<long, int> pitches; // to a tenth of a point
        std::vector<size_t> lengths;
        for (int page = 1; page <= int(facts.pageHeights.size()); ++page) {
            const std::vector<PrintedLine> lines = LinesOn(facts, page);
            for (size_t i = 0; i < lines.size(); ++i) {
                if (std::abs(lines[i].height - body) > 0.2)
                    continue;
                lengths.push_back(lines[i].text.size());
                if (i + 1 < lines.size() && std::abs(lines[i + 1].height - body) <= 0.2)
                    ++pitches[std::lround((lines[i + 1].top - lines[i].top) * 10)];
            }
        }
        // The word box of DejaVu Serif is 1.16 times the type size.
        const auto pitch = std::max_element(pitches.begin(), pitches.end(),
                                            [](auto &a, auto &b) { return a.second < b.second; });
        ASSERT_NE(pitch, pitches.end());
        const double ratio = double(pitch->first) / 10 / (body / 1.16);
        EXPECT_GE(ratio, 1.2) << pitch->first;
        EXPECT_LE(ratio, 1.4) << pitch->first;
        // The longest lines (a paragraph's last lines are shorter) hold 60 to 75 characters.
        std::sort(lengths.begin(), lengths.end());
        ASSERT_GT(lengths.size(), 5u);
        const size_t longest = lengths[lengths.size() * 9 / 10];
        EXPECT_GE(longest, 60u);
        EXPECT_LE(longest, 75u);
    }
}

// Code, in a table cell or in <pre> (in the old format <tt> lines), in a monospace at 90 % of the
// text's size (the renderer's own choice is 81 %).
TEST_P(TypesetPdf, CodeIsSetAtNineTenthsOfTheTextSize)
{
    for (const char *book : {"typeset.azw", "typeset-old.azw"}) {
        SCOPED_TRACE(book);
        const PdfFacts facts = ReadPdfFacts(Convert(book));
        const double body = facts.DominantWordHeight();
        int found = 0;
        for (const PdfWord &word : facts.words) {
            if (word.text != "PartialEq" && word.text != "error[E0308]:")
                continue;
            ++found;
            EXPECT_NEAR((word.bottom - word.top) / body, 0.9, 0.03) << word.text;
        }
        EXPECT_EQ(found, 2);
    }
}

// Tables break lines between words, and inside a long name in code only after its signs; their
// text is at the body's size; they keep inside the text block, a picture inside its cell. Only
// a table too wide for the page even so (linked-old's ten columns) breaks words anywhere.
TEST_P(TypesetPdf, TablesKeepWholeWordsAtTheBodySizeInsideTheTextBlock)
{
    const double a4Width = 210 * 72 / 25.4;
    const double sideMargin = 30 * 72 / 25.4;
    for (const char *book : {"typeset.azw", "typeset-old.azw", "linked-old.azw"}) {
        SCOPED_TRACE(book);
        const PdfFacts facts = ReadPdfFacts(Convert(book));
        for (const PdfWord &word : facts.words) {
            EXPECT_GE(word.left, sideMargin - 1) << word.text << " on page " << word.page;
            EXPECT_LE(word.right, a4Width - sideMargin + 1)
                << word.text << " on page " << word.page;
        }
        const double body = facts.DominantWordHeight();
        EXPECT_GT(body, 12);
        EXPECT_LT(body, 14.5);
        // Cell text not in <font size> like the paragraphs around it is at their size too.
        int cells = 0;
        for (const PdfWord &word : facts.words) {
            if (word.text == "Nonequality" || word.text.starts_with("valu")) {
                ++cells;
                EXPECT_NEAR(word.bottom - word.top, body, 0.3) << word.text;
            }
        }
        EXPECT_GT(cells, 0);
    }

    // The same chapter in both formats.
    for (const char *book : {"typeset.pdf", "typeset-old.pdf"}) {
        SCOPED_TRACE(book);
        const fs::path pdf = m_out / book;
        const PdfFacts facts = ReadPdfFacts(pdf);
        std::map<std::string, int> found;
        for (const PdfWord &word : facts.words)
            ++found[word.text];
        for (const char *word :
             {"Operator", "Example", "Explanation", "Overloadable?", "PartialEq", "RemAssign",
              "BitAndAssign", "MulAssign", "Nonequality", "multiplication", "assignment"})
            EXPECT_GT(found[word], 0) << word;

        // The long name's pieces, in order: each ends after a sign.
        const std::string name = "std::collections::hash_map::HashMap::with_capacity_and_hasher";
        std::string joined;
        int pictureOn = 0;
        const PdfWord *caption = nullptr;
        for (const PdfWord &word : facts.words) {
            if (word.text == "Beside") {
                caption = &word;
                pictureOn = word.page;
            }
            if (word.text.size() < 4 || name.find(word.text) == std::string::npos ||
                joined.size() >= name.size())
                continue;
            if (!joined.empty() || name.starts_with(word.text)) {
                joined += word.text;
                const bool last = joined.size() == name.size();
                EXPECT_TRUE(last || word.text.ends_with(':') || word.text.ends_with('_'))
                    << word.text;
            }
        }
        EXPECT_EQ(joined, name);

        // The picture, wider than its column could be, is drawn up to the edge of its cell and no
        // further: its colours reach near the caption beside it but not into the caption's cell.
        // (In the old-format book the row starts near the foot of a page, and wkhtmltopdf,
        // which cannot keep a table row whole, moves the picture on without its caption.)
        if (std::string(book) == "typeset-old.pdf")
            continue;
        if (!caption) {
            ADD_FAILURE() << "no caption";
            continue;
        }
        const Picture page = DrawPage(pdf, pictureOn, m_home.Path());
        EXPECT_LT(
            page.Darkest(caption->left - 40, caption->top, caption->left - 12, caption->bottom),
            200);
        EXPECT_GE(
            page.Darkest(caption->left - 3.5, caption->top, caption->left - 1, caption->bottom),
            200);
        EXPECT_EQ(page.Darkest(0, 0, sideMargin - 1, page.height / 2.0), 255);
        EXPECT_EQ(page.Darkest(a4Width - sideMargin + 1, 0, a4Width, page.height / 2.0), 255);
    }
}

// A line of code too long for the page wraps, and its continuation is indented by four
// characters; lines that begin with spaces keep them, so compiler output keeps its alignment.
TEST_P(TypesetPdf, WrappedLinesOfCodeAreIndented)
{
    // <pre>, and in the old format a paragraph of <tt> lines ended by <br>.
    for (const char *book : {"typeset.azw", "typeset-old.azw"}) {
        SCOPED_TRACE(book);
        const PdfFacts facts = ReadPdfFacts(Convert(book));
        const PdfWord *error = nullptr;
        for (const PdfWord &word : facts.words) {
            if (word.text == "error[E0308]:")
                error = &word;
        }
        if (!error) {
            ADD_FAILURE() << "no code";
            continue;
        }
        const double character = (error->right - error->left) / 13;
        // The first word of each line from the code's first line on.
        std::vector<PdfWord> firstWords;
        for (int page = error->page; page <= error->page + 1; ++page) {
            double lineTop = -100;
            for (const PdfWord &word : facts.WordsOn(page)) {
                if ((page == error->page && word.top < error->top - 1) ||
                    std::abs(word.top - lineTop) <= 1)
                    continue;
                lineTop = word.top;
                const auto sameLine = [&](const PdfWord &other) {
                    return other.page == page && std::abs(other.top - lineTop) <= 1;
                };
                const PdfWord *first = &word;
                for (const PdfWord &other : facts.words) {
                    if (sameLine(other) && other.left < first->left)
                        first = &other;
                }
                firstWords.push_back(*first);
            }
        }
        const struct
        {
            const char *start;
            double characters;
        } lines[] = {
            // The first line's continuations, broken after "start_the_engine_with_" or
            // "start_the_engine_" and maybe after "second_argument,".
            {"a_long_name(", 4},
            {"with_a_long_name(", 4},
            {"third_argument)", 4},
            {"--", 2},
            {"4", 1},
            {"found", 4},
        };
        int seen = 0;
        for (const auto &line : lines) {
            const auto found = std::ranges::find_if(
                firstWords, [&](const PdfWord &word) { return word.text.starts_with(line.start); });
            if (found == firstWords.end())
                continue;
            ++seen;
            EXPECT_NEAR((found->left - error->left) / character, line.characters, 0.3)
                << line.start;
        }
        EXPECT_GE(seen, 4);
    }
}
