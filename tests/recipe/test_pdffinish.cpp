// The finishing program on its own, on a page the real renderer made.

#include "pdffacts.h"
#include "testsupport.h"
#include "textmapping.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char *const kMarker = "style=\"position: absolute; display: block; width: 1px; height: 1px\"";

// Renders a page with the real renderer and finishes it with these notes into book.pdf.
ProcessResult RenderAndFinish(const TempHome &temp, const std::string &page,
                              const std::string &notes, bool localFiles = false)
{
    const fs::path html = temp.Path() / "page.html";
    std::ofstream(html) << page;
    const fs::path raw = temp.Path() / "raw.pdf";
    std::vector<std::string> render = {"wkhtmltopdf", "--quiet", html.string(), raw.string()};
    if (localFiles)
        render.insert(render.begin() + 1, "--enable-local-file-access");
    const auto rendered = RunProcess(render);
    EXPECT_EQ(rendered.ExitCode, 0) << rendered.Errors;
    std::ofstream(temp.Path() / "page.notes") << "tarnwick-notes 1\n" << notes;
    return RunProcess({PDFFINISH_PATH, "--notes", (temp.Path() / "page.notes").string(),
                       "--margin-bottom", "19", raw.string(), (temp.Path() / "book.pdf").string()});
}

TEST(PdfFinish, TurnsMarkersIntoPlacesAndDropsWhatPointsIntoTheDisk)
{
    TempHome temp;
    const auto finished = RenderAndFinish(
        temp,
        std::string("<html><body><p><a href=\"tarnwick-link:1\">to the heading</a> "
                    "<a href=\"tarnwick-link:7\">to nowhere</a> "
                    "<a href=\"other.html\">to a file</a> "
                    "<a href=\"https://example.org/\">to the web</a> "
                    "<a href=\"https://example.org/tarnwick-anchor:1\">posing</a></p>"
                    "<h1 style=\"page-break-before: always\"><a href=\"tarnwick-anchor:1\" ") +
            kMarker + "></a>Heading</h1></body></html>",
        "title\tFinished\ncover\tmissing.jpg\noutline\t1\t1\tHeading\noutline\t1\t9\tLost\n");
    const fs::path pdf = temp.Path() / "book.pdf";
    ASSERT_EQ(finished.ExitCode, 0) << finished.Errors;
    // A cover that cannot be read costs the cover page, not the book.
    EXPECT_NE(finished.Errors.find("missing.jpg cannot be read"), std::string::npos)
        << finished.Errors;

    const PdfFacts facts = ReadPdfFacts(pdf);
    ASSERT_EQ(facts.pageHeights.size(), 2u);
    EXPECT_EQ(facts.WordsOn(1).front().text, "to");
    // A web address that ends like a marker stays a web address and marks nothing.
    ASSERT_EQ(facts.links.size(), 3u);
    EXPECT_EQ(facts.links[0].targetPage, 2);
    EXPECT_EQ(facts.links[1].uri, "https://example.org/");
    EXPECT_EQ(facts.links[2].uri, "https://example.org/tarnwick-anchor:1");
    ASSERT_EQ(facts.outline.size(), 1u);
    EXPECT_EQ(facts.outline[0].title, "Heading");
    EXPECT_EQ(facts.outline[0].page, 2);
    EXPECT_EQ(facts.WordsOn(2).back().text, "2");
}

TEST(PdfFinish, MarkedGlyphsReadAsTheirWordsAndOddMappingsFold)
{
    TempHome temp;
    // Words marked as mobi2html marks them; one mark has no text in the notes.
    const auto finished = RenderAndFinish(
        temp,
        "<html><head><meta charset=\"utf-8\"><style>a { color: black; text-decoration: none }"
        "</style></head><body><p><a href=\"tarnwick-text:0\">किताबें</a> "
        "<a href=\"tarnwick-text:1\">लिपि</a> <a href=\"tarnwick-text:7\">में</a> 日本 "
        "<a href=\"https://example.org/\">web</a></p>"
        "<p>หนังสือ<a href=\"tarnwick-text:2\">ทุก</a>อักษร</p></body></html>",
        "text\tकिताबें\ntext\tलिपि\ntext\tทุก\n");
    const fs::path pdf = temp.Path() / "book.pdf";
    ASSERT_EQ(finished.ExitCode, 0) << finished.Errors;

    const std::string text = RunProcess({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"}).Output;
    // The radical that the renderer maps to 日 is folded to the ideograph itself.
    EXPECT_TRUE(text.starts_with("किताबें लिपि ")) << text;
    EXPECT_NE(text.find(" 日本 web"), std::string::npos) << text;
    EXPECT_NE(text.find("หนังสือทุกอักษร"), std::string::npos) << text;
    // The unknown mark's word reads as the renderer wrote it; every mark is gone.
    EXPECT_EQ(text.find("में"), std::string::npos) << text;
    const PdfFacts facts = ReadPdfFacts(pdf);
    ASSERT_EQ(facts.links.size(), 1u);
    EXPECT_EQ(facts.links[0].uri, "https://example.org/");
}

TEST(PdfFinish, TextMappingsFoldRadicalsLigaturesAndPresentationFormsOnly)
{
    const struct
    {
        const char *cmap;
        const char *folded;
    } cases[] = {
        // Targets fold; source codes that look like radicals do not.
        {"1 beginbfrange\n<2F47> <2F49> [<2F47> <FEDB> <0041>]\nendbfrange",
         "1 beginbfrange\n<2F47> <2F49> [<65e5> <0643> <0041>]\nendbfrange"},
        // Ligatures to their letters: those of a right-to-left one in the order in which they
        // stand on the page (alef left of lam), as the glyphs of its line go.
        {"2 beginbfchar\n<0001> <FB01>\n<0002> <FEFB>\nendbfchar",
         "2 beginbfchar\n<0001> <00660069>\n<0002> <06270644>\nendbfchar"},
        // Radicals of the supplement to the ideographs Unicode equates them with; one that
        // stands for none stays.
        {"3 beginbfchar <0004> <2EE6> <0005> <2E80> <0006> <2EDB> endbfchar",
         "3 beginbfchar <0004> <9e1f> <0005> <2E80> <0006> <98ce> endbfchar"},
        // A counting range over radicals becomes a list.
        {"1 beginbfrange <0010> <0012> <2F00> endbfrange",
         "1 beginbfrange <0010> <0012> [<4e00><4e28><4e36>] endbfrange"},
        {"/CMapName /Adobe-Identity-UCS def 1 beginbfchar <0003> <D835DC00> endbfchar",
         "/CMapName /Adobe-Identity-UCS def 1 beginbfchar <0003> <D835DC00> endbfchar"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(foldedCMap(c.cmap), c.folded) << c.cmap;
}

TEST(PdfFinish, ActualTextsFoldLikeTextMappings)
{
    const struct
    {
        const char *content;
        const char *folded;
    } cases[] = {
        // Chromium's text of a lam-alef glyph, in reading order, goes in page order.
        {"/Span <</ActualText <feff06440627>>> BDC 0 0 Td <0001> Tj EMC",
         "/Span <</ActualText <feff06270644>>> BDC 0 0 Td <0001> Tj EMC"},
        // A presentation form and a radical in the text of a glyph fold.
        {"/Span<</ActualText<FEFFFEFB>>>BDC /Span <</ActualText <feff2ee6>>> BDC",
         "/Span<</ActualText<feff06270644>>>BDC /Span <</ActualText <feff9e1f>>> BDC"},
        // Left-to-right text, and one right-to-left letter, stay; so do other strings.
        {"/Span <</ActualText <feff00660069>>> BDC <feff2ee6> Tj /Span <</ActualText <feff0644>>> "
         "BDC",
         "/Span <</ActualText <feff00660069>>> BDC <feff2ee6> Tj /Span <</ActualText <feff0644>>> "
         "BDC"},
        // An inline image's data is no string, whatever its bytes.
        {"BI /W 1 /H 1 ID ((( EI /ActualText <feff2ee6>",
         "BI /W 1 /H 1 ID ((( EI /ActualText <feff9e1f>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(foldedActualTexts(c.content), c.folded) << c.content;
}

// The pictures that pdfimages finds in a PDF, each file's bytes.
std::vector<std::string> ImagesOf(const fs::path &pdf, const fs::path &folder)
{
    fs::create_directories(folder);
    EXPECT_EQ(RunProcess({"pdfimages", "-all", pdf.string(), (folder / "image").string()}).ExitCode,
              0);
    std::vector<std::string> images;
    for (const auto &file : fs::directory_iterator(folder)) {
        std::ifstream in(file.path(), std::ios::binary);
        images.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return images;
}

TEST(PdfFinish, PicturesTheRendererCompressedAgainAreThemselvesOnceMore)
{
    TempHome temp;
    // A JPEG picture, and one of the same size that looks otherwise: a 24-bit BMP of one
    // colour.
    const fs::path photo = fs::path(TEST_DATA_DIR) / "src" / "pic-photo.jpg";
    fs::copy_file(photo, temp.Path() / "photo.jpg");
    std::ifstream in(photo, std::ios::binary);
    const std::string photoBytes((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    {
        const int width = 160;
        const int height = 100;
        const uint32_t pixelBytes = width * height * 3;
        std::string bmp = "BM";
        const auto put = [&bmp](uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                bmp += char((value >> (8 * i)) & 0xFF);
        };
        put(54 + pixelBytes, 4), put(0, 4), put(54, 4), put(40, 4), put(width, 4), put(height, 4);
        put(1, 2), put(24, 2), put(0, 4), put(pixelBytes, 4), put(2835, 4), put(2835, 4);
        put(0, 4), put(0, 4);
        for (uint32_t i = 0; i < width * height; ++i)
            bmp += "\x3C\xA0\x28"; // blue, green, red
        std::ofstream(temp.Path() / "plain.bmp", std::ios::binary) << bmp;
    }
    const auto finished = RenderAndFinish(
        temp, "<html><body><p><img src=\"photo.jpg\"> <img src=\"plain.bmp\"></p></body></html>",
        "title\tPictures\n", true);
    ASSERT_EQ(finished.ExitCode, 0) << finished.Errors;

    // The renderer stores each picture as a JPEG of its own. Finished, the photo is its file
    // again, and the BMP its pixels without loss (nor the photo's bytes).
    const auto raw = ImagesOf(temp.Path() / "raw.pdf", temp.Path() / "raw-images");
    ASSERT_EQ(raw.size(), 2u);
    EXPECT_EQ(std::ranges::count(raw, photoBytes), 0);
    const auto images = ImagesOf(temp.Path() / "book.pdf", temp.Path() / "images");
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(std::ranges::count(images, photoBytes), 1);
    const std::string list =
        RunProcess({"pdfimages", "-list", (temp.Path() / "book.pdf").string()}).Output;
    EXPECT_NE(list.find("image     160   100  rgb     3   8  jpeg"), std::string::npos) << list;
    EXPECT_NE(list.find("image     160   100  rgb     3   8  image"), std::string::npos) << list;
}

TEST(PdfFinish, WhatIsNoPdfFailsWithItsReasonAndLeavesNothing)
{
    TempHome temp;
    const fs::path input = temp.Path() / "raw.pdf";
    std::ofstream(input) << "%PDF-1.4 and then nothing of a PDF";
    const fs::path output = temp.Path() / "book.pdf";
    const auto r = RunProcess({PDFFINISH_PATH, input.string(), output.string()});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Output, "tarnwick-reason: damaged-pdf\n");
    EXPECT_TRUE(r.Errors.starts_with("pdffinish: ")) << r.Errors;
    EXPECT_EQ(ListFolder(temp.Path()), "raw.pdf");

    EXPECT_EQ(RunProcess({PDFFINISH_PATH, input.string()}).ExitCode, 2);
    EXPECT_EQ(RunProcess({PDFFINISH_PATH, "--margin-bottom", "x", input.string(), output.string()})
                  .ExitCode,
              2);
}

} // namespace
