// Prints mobi2html's output with each real renderer, wkhtmltopdf and html2pdf, as the app does.

#include "loopbacklistener.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The port hostile.azw points at (see tests/data/make-books.sh).
constexpr uint16_t kHostilePort = 47613;

// The renderer's program.
class Mobi2HtmlPdf : public testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        // Both reasons to skip below concern only the Chromium renderer, so wkhtmltopdf leaves
        // before reaching them.
        if (GetParam() == "wkhtmltopdf")
            return;
#ifndef HTML2PDF_PATH
        GTEST_SKIP() << "the Chromium renderer is not built";
#endif
        TARNWICK_SKIP_CHROMIUM_IN_SANITIZED_BUILD();
    }
};

#ifdef HTML2PDF_PATH
INSTANTIATE_TEST_SUITE_P(Renderers, Mobi2HtmlPdf, testing::Values("wkhtmltopdf", HTML2PDF_PATH),
                         [](const testing::TestParamInfo<std::string> &info) {
                             // The second parameter is a path, and the slashes in it are not
                             // allowed in a test name, so the name is chosen by position.
                             return info.index == 0 ? "wkhtmltopdf" : "chromium";
                         });
#else
INSTANTIATE_TEST_SUITE_P(Renderers, Mobi2HtmlPdf, testing::Values("wkhtmltopdf"));
#endif

// Converts a book and prints it with the renderer; returns the PDF's text.
std::string bookToPdfText(const TempHome &temp, const std::string &book,
                          const std::string &renderer)
{
    const fs::path folder = temp.Path() / "html";
    const auto converted = RunProcess({MOBI2HTML_PATH, TestData(book).string(), folder.string()});
    // ASSERT macros need a function that returns void, so a failed step is only recorded here and
    // the later steps still run.
    EXPECT_EQ(converted.ExitCode, 0) << converted.Errors;
    // The converter names its page after the book: oldformat.azw becomes html/oldformat.html.
    const fs::path html = folder / (fs::path(book).stem().string() + ".html");
    const fs::path pdf = temp.Path() / "book.pdf";
    const auto printed = RunProcess({renderer, "--quiet", "--disable-javascript", "--allow",
                                     folder.string(), html.string(), pdf.string()});
    EXPECT_EQ(printed.ExitCode, 0) << printed.Errors;
    const fs::path text = temp.Path() / "book.txt";
    // UTF-8 output lets the text be compared byte for byte with the literals in the tests.
    const auto extracted = RunProcess({"pdftotext", "-enc", "UTF-8", pdf.string(), text.string()});
    EXPECT_EQ(extracted.ExitCode, 0) << extracted.Errors;
    return ReadFile(text);
}

} // namespace

TEST_P(Mobi2HtmlPdf, OldFormatTextSurvivesPrintingUngarbled)
{
    TempHome temp;
    const std::string text = bookToPdfText(temp, "oldformat.azw", GetParam());
    EXPECT_NE(text.find("The quick brown fox jumps over the lazy dog."), std::string::npos) << text;
    // Curly quotes and accented letters lie outside ASCII, so they come out changed if a step
    // reads the text in the wrong encoding.
    EXPECT_NE(text.find("“Curly quotes”, café, Müller"), std::string::npos) << text;
}

TEST_P(Mobi2HtmlPdf, HostileBookPrintsWithoutReachingOutside)
{
    LoopbackListener listener(kHostilePort);
    // Without a working listener a count of zero connections would prove nothing, so the test
    // stops here.
    ASSERT_TRUE(listener.Listening()) << "port " << kHostilePort << " is busy";
    TempHome temp;
    const std::string text = bookToPdfText(temp, "hostile.azw", GetParam());
    // Finding this sentence shows that the book really was printed, which gives the checks after
    // it their meaning.
    EXPECT_NE(text.find("Nothing outside this book may be loaded."), std::string::npos) << text;
    EXPECT_EQ(listener.Connections(), 0);

    const std::string hostname = ReadFile("/etc/hostname");
    const std::string firstLine = hostname.substr(0, hostname.find('\n'));
    // An empty name would be found in any text, and a very short one could turn up by chance.
    if (firstLine.size() >= 4) {
        EXPECT_EQ(text.find(firstLine), std::string::npos) << "the PDF shows /etc/hostname";
    }
}
