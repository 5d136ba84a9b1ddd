// Prints mobi2html's output with the real wkhtmltopdf, as the app does.

#include "loopbacklistener.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The port hostile.azw points at (see tests/data/make-books.sh).
constexpr uint16_t kHostilePort = 47613;

// Converts a book and prints it; returns the PDF's text.
std::string bookToPdfText(const TempHome &temp, const std::string &book)
{
    const fs::path folder = temp.Path() / "html";
    const auto converted = RunProcess({MOBI2HTML_PATH, TestData(book).string(), folder.string()});
    EXPECT_EQ(converted.ExitCode, 0) << converted.Errors;
    const fs::path html = folder / (fs::path(book).stem().string() + ".html");
    const fs::path pdf = temp.Path() / "book.pdf";
    const auto printed = RunProcess({"wkhtmltopdf", "--quiet", "--disable-javascript", "--allow",
                                     folder.string(), html.string(), pdf.string()});
    EXPECT_EQ(printed.ExitCode, 0) << printed.Errors;
    const fs::path text = temp.Path() / "book.txt";
    const auto extracted = RunProcess({"pdftotext", "-enc", "UTF-8", pdf.string(), text.string()});
    EXPECT_EQ(extracted.ExitCode, 0) << extracted.Errors;
    return ReadFile(text);
}

} // namespace

TEST(Mobi2HtmlPdf, OldFormatTextSurvivesPrintingUngarbled)
{
    TempHome temp;
    const std::string text = bookToPdfText(temp, "oldformat.azw");
    EXPECT_NE(text.find("The quick brown fox jumps over the lazy dog."), std::string::npos) << text;
    EXPECT_NE(text.find("“Curly quotes”, café, Müller"), std::string::npos) << text;
}

TEST(Mobi2HtmlPdf, HostileBookPrintsWithoutReachingOutside)
{
    LoopbackListener listener(kHostilePort);
    ASSERT_TRUE(listener.Listening()) << "port " << kHostilePort << " is busy";
    TempHome temp;
    const std::string text = bookToPdfText(temp, "hostile.azw");
    EXPECT_NE(text.find("Nothing outside this book may be loaded."), std::string::npos) << text;
    EXPECT_EQ(listener.Connections(), 0);

    const std::string hostname = ReadFile("/etc/hostname");
    const std::string firstLine = hostname.substr(0, hostname.find('\n'));
    if (firstLine.size() >= 4) {
        EXPECT_EQ(text.find(firstLine), std::string::npos) << "the PDF shows /etc/hostname";
    }
}
