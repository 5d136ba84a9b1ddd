#include "azwpdfeng.h"
#include "coptions.h"
#include "handmadebook.h"
#include "loopbacklistener.h"
#include "pathrules.h"
#include "picturelimits.h"
#include "platform.h"
#include "recipefixture.h"
#include "runclaim.h"
#include "testsupport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kData = TEST_DATA_DIR;

// Converts books with the application's engine and records what the owner sees.
class Conversion
{
public:
    explicit Conversion(const fs::path &outputFolder)
    {
        m_engine.TargetFolder = Wide(outputFolder);
        m_engine.Callback = &Conversion::OnStatus;
        m_engine.CallbackData = this;
    }

    void Add(const fs::path &book) { ASSERT_GE(m_engine.AddJob(Wide(book).c_str()), 0); }

    void Run(int32_t overwriteAnswer = 0)
    {
        m_overwrite = overwriteAnswer;
        m_engine.StartConversion();
        m_engine.WaitForWorker();
    }

    JobState State(int32_t job) const { return m_engine.GetJob(job).State; }
    FailReason Reason(int32_t job) const { return m_engine.GetJob(job).Reason; }
    std::vector<int32_t> Progress() const { return m_progress; }

private:
    static int32_t OnStatus(void *data, int32_t event, int32_t, int32_t value)
    {
        auto *self = static_cast<Conversion *>(data);
        if (StatusEvent(event) == StatusEvent::TargetExists)
            return self->m_overwrite;
        if (StatusEvent(event) == StatusEvent::JobStateChanged) {
            if (JobState(value) == JobState::Processing)
                self->m_progress.push_back(self->m_engine.ProgressValue);
            if (JobState(value) == JobState::Finished)
                self->m_engine.ProgressBase = self->m_engine.ProgressValue.load();
        }
        return 0;
    }

    AzwPdfEng m_engine;
    int32_t m_overwrite = 0;
    std::vector<int32_t> m_progress;
};

std::string PdfText(const fs::path &pdf)
{
    return RunProcess({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"}).Output;
}

// "595 x 842" from pdfinfo's page size, rounded to whole points.
std::string PdfPageSize(const fs::path &pdf)
{
    const std::string info = RunProcess({"pdfinfo", pdf.string()}).Output;
    std::smatch match;
    if (!std::regex_search(info, match, std::regex(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)")))
        return "none";
    return std::to_string(std::lround(std::stod(match[1]))) + " x " +
           std::to_string(std::lround(std::stod(match[2])));
}

int PdfImageCount(const fs::path &pdf)
{
    const std::string list = RunProcess({"pdfimages", "-list", pdf.string()}).Output;
    int lines = 0;
    for (char c : list)
        lines += c == '\n';
    return std::max(0, lines - 2); // two lines of headings
}

std::string Bytes(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The most memory this program and its tools held, each at its largest, added up, stays under
// 1 GiB. The sanitizers shadow every byte and hold freed memory back for a while: what a process
// takes there says nothing about what the program takes, so only the plain build checks it.
void ExpectPeakMemoryUnderOneGibibyte()
{
#ifndef TARNWICK_SANITIZED
    rusage self{};
    rusage tools{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &tools);
    EXPECT_LT(size_t(self.ru_maxrss + tools.ru_maxrss) * 1024, size_t(1) << 30);
#endif
}

// Books of a hundred megapixels and more convert in seconds in the plain build, which also
// checks the memory they take; under the sanitizers, which watch every pixel's every access,
// each took a minute. There the picture code is checked on the unit tests' pictures.
#ifdef TARNWICK_SANITIZED
#define SKIP_BOOKS_OF_LARGE_PICTURES_UNDER_SANITIZERS()                                            \
    GTEST_SKIP() << "books of large pictures are converted by the build without sanitizers"
#else
#define SKIP_BOOKS_OF_LARGE_PICTURES_UNDER_SANITIZERS() static_cast<void>(0)
#endif

// How many pictures of each size a PDF holds ("2400 x 1600" -> 3).
std::map<std::string, int> PictureSizes(const fs::path &pdf)
{
    std::map<std::string, int> sizes;
    std::istringstream lines(RunProcess({"pdfimages", "-list", pdf.string()}).Output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string page, number, type, width, height;
        if (fields >> page >> number >> type >> width >> height && type == "image")
            ++sizes[width + " x " + height];
    }
    return sizes;
}

// What every renderer must print alike.
class PrintedBook : public EachRenderer
{
};
TARNWICK_EACH_RENDERER(PrintedBook);

struct GoodBook
{
    const char *file;
    const char *sentence;
    int pictures;
};

TEST_P(PrintedBook, EveryGoodBookBecomesAnA4PdfWithItsTextAndPictures)
{
    const GoodBook books[] = {
        {"oldformat.azw", "The quick brown fox jumps over the lazy dog.", 3},
        {"hybrid.azw", "Pack my box with five dozen liquor jugs.", 1},
        {"sample.azw", "Tarnwick turns this sample book into a PDF.", 1},
        // The other names a book of the family goes by.
        {"azw3-sample.azw3", "This book came as a file of the AZW3 kind.", 1},
        {"mobi-sample.mobi", "This book came as a file of the MOBI kind.", 1},
        {"prc-sample.prc", "This book came as a file of the PRC kind.", 1},
    };
    for (const GoodBook &book : books) {
        SCOPED_TRACE(book.file);
        Conversion conversion(m_out);
        conversion.Add(kData / book.file);
        conversion.Run();
        EXPECT_EQ(conversion.State(0), JobState::Finished);
        const fs::path pdf = m_out / fs::path(book.file).replace_extension(".pdf");
        ASSERT_TRUE(fs::exists(pdf));
        EXPECT_NE(PdfText(pdf).find(book.sentence), std::string::npos);
        EXPECT_GE(PdfImageCount(pdf), book.pictures);
        EXPECT_EQ(PdfPageSize(pdf), "595 x 842");
        EXPECT_EQ(conversion.Progress(), (std::vector<int32_t>{25, 50, 75, 100}));
    }
}

TEST_P(PrintedBook, PicturesThatClaimAHugeSizeAreLeftOutInBoundedMemory)
{
    // Six GIFs that each claim 20000 x 20000 pixels, and one ordinary one.
    Conversion conversion(m_out);
    conversion.Add(kData / "hugegif.azw");
    conversion.Run();
    EXPECT_EQ(conversion.State(0), JobState::Finished);
    const fs::path pdf = m_out / "hugegif.pdf";
    EXPECT_NE(PdfText(pdf).find("A picture may claim any size it likes."), std::string::npos);
    EXPECT_NE(RunProcess({"pdfimages", "-list", pdf.string()}).Output.find("image     120    80"),
              std::string::npos);
    ExpectPeakMemoryUnderOneGibibyte();
}

TEST_P(PrintedBook, ABookOfPicturesThatClaimHugeSizesEverywhereConvertsInBoundedMemory)
{
    SKIP_BOOKS_OF_LARGE_PICTURES_UNDER_SANITIZERS();
    // Made here, since calibre re-encodes such pictures.
    const fs::path azw = m_out / "claims.azw";
    WriteHandmadeBook(azw, PictureClaimsBook());

    Conversion conversion(m_out);
    conversion.Add(azw);
    conversion.Run();
    EXPECT_EQ(conversion.State(0), JobState::Finished);
    const fs::path pdf = m_out / "claims.pdf";
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("The first sentence of the claims."), std::string::npos);
    EXPECT_NE(text.find("The last sentence of the claims."), std::string::npos);
    // No huge picture; all eight large ones, each made smaller to fit the renderer's share;
    // the ordinary one as it is. (The renderers draw small pictures of their own for the
    // video.)
    const std::map<std::string, int> sizes = PictureSizes(pdf);
    int large = 0;
    for (const auto &[size, count] : sizes) {
        EXPECT_EQ(size.find("20000"), std::string::npos) << size;
        const uint64_t side = std::stoul(size);
        if (side > 1000 && size == std::to_string(side) + " x " + std::to_string(side)) {
            EXPECT_LT(side * side * 8, picturelimits::kRenderedPicturePixels) << size;
            large += count;
        }
    }
    EXPECT_EQ(large, 8);
    EXPECT_EQ(sizes.count("120 x 80"), 1u);
    ExpectPeakMemoryUnderOneGibibyte();
}

TEST_P(PrintedBook, ABookWhosePicturesTogetherAreTooLargeKeepsEveryOneOfThemSmaller)
{
    SKIP_BOOKS_OF_LARGE_PICTURES_UNDER_SANITIZERS();
    // 42 pictures of 2400 x 1600, about 160 megapixels: twice what the renderer may hold.
    const fs::path azw = m_out / "photos.azw";
    WriteHandmadeBook(azw, PhotoBook(42, 2400, 1600));

    Conversion conversion(m_out);
    conversion.Add(azw);
    conversion.Run();
    EXPECT_EQ(conversion.State(0), JobState::Finished);
    const fs::path pdf = m_out / "photos.pdf";
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("The first sentence of the photographs."), std::string::npos);
    EXPECT_NE(text.find("The last sentence of the photographs."), std::string::npos);
    // Every picture is there, each large one the same smaller size in its own proportions; the
    // small one as it was.
    const std::map<std::string, int> sizes = PictureSizes(pdf);
    ASSERT_EQ(sizes.size(), 2u) << ::testing::PrintToString(sizes);
    EXPECT_EQ(sizes.count("120 x 80"), 1u);
    const auto &[size, count] =
        *std::ranges::find_if(sizes, [](const auto &entry) { return entry.first != "120 x 80"; });
    EXPECT_EQ(count, 42);
    const int width = std::stoi(size);
    const int height = std::stoi(size.substr(size.find('x') + 1));
    EXPECT_LT(uint64_t(width) * uint64_t(height) * 42, picturelimits::kRenderedPicturePixels);
    EXPECT_GT(width, 1600);
    EXPECT_NEAR(double(width) / height, 1.5, 0.01);
    ExpectPeakMemoryUnderOneGibibyte();
}

// The largest sampling factor of a JPEG's colour components: 1 keeps colour at full
// resolution, 2 halves it. 0 for what is no JPEG.
int JpegSampling(const std::string &jpeg)
{
    for (size_t pos = 2; pos + 4 <= jpeg.size();) {
        const auto at = [&jpeg](size_t i) { return static_cast<unsigned char>(jpeg[i]); };
        if (at(pos) != 0xFF)
            return 0;
        const int marker = at(pos + 1);
        if ((marker == 0xC0 || marker == 0xC1 || marker == 0xC2) && pos + 10 < jpeg.size()) {
            int largest = 0;
            for (size_t c = 0; c < at(pos + 9) && pos + 11 + 3 * c < jpeg.size(); ++c)
                largest = std::max({largest, at(pos + 11 + 3 * c) >> 4, at(pos + 11 + 3 * c) & 15});
            return largest;
        }
        pos += 2 + (size_t(at(pos + 2)) << 8 | at(pos + 3));
    }
    return 0;
}

TEST_P(PrintedBook, GifLineArtKeepsItsColourOnThePage)
{
    // The book's GIF, a blue circle and an orange bar, goes to the page as the JPEG copy made
    // of it, colour at full resolution; wkhtmltopdf would store it again at half.
    Conversion conversion(m_out);
    conversion.Add(kData / "oldformat.azw");
    conversion.Run();
    ASSERT_EQ(conversion.State(0), JobState::Finished);
    const fs::path images = m_home.Path() / "images";
    fs::create_directories(images);
    ASSERT_EQ(RunProcess({"pdfimages", "-all", "-f", "4", "-l", "4",
                          (m_out / "oldformat.pdf").string(), (images / "i").string()})
                  .ExitCode,
              0);
    const std::string list =
        RunProcess({"pdfimages", "-list", "-f", "4", "-l", "4", (m_out / "oldformat.pdf").string()})
            .Output;
    ASSERT_NE(list.find("image     120    80  rgb     3   8  jpeg"), std::string::npos) << list;
    // pdfimages numbers the pictures in the order of the page: the GIF comes first.
    EXPECT_EQ(JpegSampling(Bytes(images / "i-000.jpg")), 1);
}

TEST_P(PrintedBook, TextKeepsItsNonAsciiCharacters)
{
    Conversion conversion(m_out);
    conversion.Add(kData / "oldformat.azw");
    conversion.Run();
    const std::string text = PdfText(m_out / "oldformat.pdf");
    EXPECT_NE(text.find("\xe2\x80\x9c"), std::string::npos) << "left curly quote";
    EXPECT_EQ(text.find("\xc3\xa2\xe2\x82\xac"), std::string::npos) << "UTF-8 read as Latin-1";
}

TEST_P(PrintedBook, PageSizeComesFromTheOptions)
{
    // A5 in whole millimetres, and US Letter, which needs the tenths: 612 x 792 pt exactly.
    const std::pair<PageSize, const char *> sizes[] = {
        {FindNamedPageSize("a5")->Size, "420 x 595"},
        {FindNamedPageSize("letter")->Size, "612 x 792"}};
    for (const auto &[size, points] : sizes) {
        m_options.PageWidth = size.Width;
        m_options.PageHeight = size.Height;
        Conversion conversion(m_out);
        conversion.Add(kData / "sample.azw");
        conversion.Run();
        EXPECT_EQ(PdfPageSize(m_out / "sample.pdf"), points);
        fs::remove(m_out / "sample.pdf");
    }
}

TEST_F(Recipe, ConfirmedOverwriteReplacesTheTarget)
{
    std::ofstream(m_out / "sample.pdf") << "an older PDF";
    Conversion conversion(m_out);
    conversion.Add(kData / "sample.azw");
    conversion.Run(1);
    EXPECT_EQ(conversion.State(0), JobState::Finished);
    EXPECT_EQ(Bytes(m_out / "sample.pdf").rfind("%PDF", 0), 0u);
}

TEST_F(Recipe, BooksThatCannotBeConvertedFailCleanlyWithTheirReason)
{
    const std::pair<const char *, FailReason> books[] = {
        {"encrypted.azw", FailReason::Encrypted}, {"truncated.azw", FailReason::Damaged},
        {"notabook.azw", FailReason::NotABook},   {"kfx.azw", FailReason::Kfx},
        {"kfx-drm.azw", FailReason::Kfx},
    };
    for (const auto &[file, reason] : books) {
        SCOPED_TRACE(file);
        const fs::path source = m_home.Path() / file;
        fs::copy_file(kData / file, source, fs::copy_options::overwrite_existing);
        const std::string before = Bytes(source);
        const fs::path target = m_out / fs::path(file).replace_extension(".pdf");
        std::ofstream(target) << "the user's own PDF";

        Conversion conversion(m_out);
        conversion.Add(source);
        conversion.Run(1); // replace it, if only a PDF comes about
        EXPECT_EQ(conversion.State(0), JobState::Failed);
        EXPECT_EQ(conversion.Reason(0), reason);
        // The book was copied and mobi2html ran; what it left is not a page.
        EXPECT_EQ(conversion.Progress(), (std::vector<int32_t>{25, 50, 75}));
        EXPECT_EQ(Bytes(source), before);
        EXPECT_EQ(Bytes(target), "the user's own PDF");
        EXPECT_EQ(ListFolder(m_home.Workspace()), "");
    }
}

TEST_P(PrintedBook, AHostileBookReachesNothingOutsideItself)
{
    LoopbackListener listener(47613);
    ASSERT_TRUE(listener.Listening());
    Conversion conversion(m_out);
    conversion.Add(kData / "hostile.azw");
    conversion.Run();
    EXPECT_EQ(conversion.State(0), JobState::Finished);
    const std::string text = PdfText(m_out / "hostile.pdf");
    EXPECT_NE(text.find("Nothing outside this book may be loaded."), std::string::npos);
    std::string hostname = Bytes("/etc/hostname");
    hostname.erase(hostname.find_last_not_of("\r\n ") + 1);
    if (!hostname.empty()) {
        EXPECT_EQ(text.find(hostname), std::string::npos);
    }
    EXPECT_EQ(listener.Connections(), 0);
}

TEST_F(Recipe, AnotherRunsFilesDoNotGetInTheWay)
{
    // A run of another program, under a name of its own, with a page and a
    // picture of its own.
    auto other = std::make_unique<RunClaim>(L"tmpmobi");
    const fs::path folder = fs::path(other->Path());
    fs::create_directories(folder / "images");
    std::ofstream(folder / "images" / "old.gif") << "not a picture";
    Conversion conversion(m_out);
    conversion.Add(kData / "sample.azw");
    conversion.Run();
    EXPECT_EQ(conversion.State(0), JobState::Finished);
    EXPECT_EQ(Bytes(folder / "images" / "old.gif"), "not a picture");
    fs::remove_all(folder);
    other.reset();
}

TEST(RecipeCommandLines, AreQuotedAndCarryThePageMarginAndSafetyOptions)
{
    const auto mm = [](int32_t tenths) { return PaperLength::FromTenths(tenths); };
    EXPECT_EQ(MobiPdfCore::PageOptions({mm(2100), mm(2970)}, L"/w/html"),
              L"--page-width 210 --page-height 297 --margin-top 15 --margin-bottom 19 "
              L"--margin-left 30 --margin-right 30 --disable-javascript --allow '/w/html'");
    EXPECT_EQ(MobiPdfCore::PageOptions({mm(2159), mm(2794)}, L"/w/html")
                  .rfind(L"--page-width 215.9 --page-height 279.4 --margin-top 15 ", 0),
              0u);
    // Margins shrink with the page, to a floor, and never pass a printed book's.
    const std::pair<PageSize, int32_t> margins[] = {
        {{mm(1480), mm(2100)}, 11}, {{mm(2970), mm(2100)}, 15},   {{mm(1000), mm(1500)}, 7},
        {{mm(500), mm(500)}, 5},    {{mm(10000), mm(10000)}, 15}, {{mm(1524), mm(2286)}, 11}};
    for (const auto &[page, margin] : margins) {
        EXPECT_EQ(MobiPdfCore::PageMargin(page), margin) << page.Width.ToString();
        EXPECT_EQ(MobiPdfCore::BottomMargin(page), margin + 4) << page.Width.ToString();
    }
    // Lines of about 66 characters: the text block is at most 150 mm wide.
    const std::pair<PageSize, int32_t> sides[] = {{{mm(2100), mm(2970)}, 30},
                                                  {{mm(2159), mm(2794)}, 33},
                                                  {{mm(2970), mm(2100)}, 74},
                                                  {{mm(1480), mm(2100)}, 11},
                                                  {{mm(1750), mm(2500)}, 13}};
    for (const auto &[page, side] : sides)
        EXPECT_EQ(MobiPdfCore::SideMargin(page), side) << page.Width.ToString();
    EXPECT_EQ(MobiPdfCore::BuildCommandLine(L"/app/core/mobi2html", L"", L"/w/a.mobi", L"/w/html"),
              L"'/app/core/mobi2html'  '/w/a.mobi' '/w/html'");
}

} // namespace
