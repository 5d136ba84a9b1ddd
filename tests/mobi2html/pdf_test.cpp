// Prints mobi2html's output with the real wkhtmltopdf, as the app does.

#include "loopbacklistener.h"
#include "runner.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using m2htest::dataFile;
using m2htest::readFile;
using m2htest::run;

namespace {

// The port hostile.azw points at (see tests/data/make-books.sh).
constexpr uint16_t kHostilePort = 47613;

bool havePdfTools()
{
    return m2htest::hasProgram("wkhtmltopdf") && m2htest::hasProgram("pdftotext");
}

// Converts a book and prints it; returns the PDF's text.
std::string bookToPdfText(const TempHome &temp, const std::string &book)
{
    const fs::path folder = temp.Path() / "html";
    const auto converted = run({MOBI2HTML_PATH, dataFile(book).string(), folder.string()});
    // These checks are EXPECT rather than ASSERT because ASSERT returns without a value, which a
    // function returning a string cannot do. After a failed step the later ones still run and may
    // add their own failures.
    EXPECT_EQ(converted.exitCode, 0) << converted.err;
    // The converter names the HTML after the book, so `hostile.azw` becomes `html/hostile.html`.
    const fs::path html = folder / (fs::path(book).stem().string() + ".html");
    const fs::path pdf = temp.Path() / "book.pdf";
    // JavaScript is off, and `--allow` names the book's folder as the place local files may be
    // read from.
    const auto printed = run({"wkhtmltopdf", "--quiet", "--disable-javascript", "--allow",
                              folder.string(), html.string(), pdf.string()});
    EXPECT_EQ(printed.exitCode, 0) << printed.err;
    const fs::path text = temp.Path() / "book.txt";
    const auto extracted = run({"pdftotext", "-enc", "UTF-8", pdf.string(), text.string()});
    EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
    return readFile(text);
}

} // namespace

TEST(Mobi2HtmlPdf, OldFormatTextSurvivesPrintingUngarbled)
{
    if (!havePdfTools()) {
        GTEST_SKIP() << "wkhtmltopdf or pdftotext is not installed";
    }
    TempHome temp;
    const std::string text = bookToPdfText(temp, "oldformat.azw");
    EXPECT_NE(text.find("The quick brown fox jumps over the lazy dog."), std::string::npos) << text;
    // Characters outside ASCII show a wrong encoding at once, while the plain sentence above could
    // come through it unchanged.
    EXPECT_NE(text.find("“Curly quotes”, café, Müller"), std::string::npos) << text;
}

TEST(Mobi2HtmlPdf, HostileBookPrintsWithoutReachingOutside)
{
    if (!havePdfTools()) {
        GTEST_SKIP() << "wkhtmltopdf or pdftotext is not installed";
    }
    // The listener covers the conversion as well as the printing, so it is started before both.
    LoopbackListener listener(kHostilePort);
    ASSERT_TRUE(listener.Listening()) << "port " << kHostilePort << " is busy";
    TempHome temp;
    const std::string text = bookToPdfText(temp, "hostile.azw");
    EXPECT_NE(text.find("Nothing outside this book may be loaded."), std::string::npos) << text;
    EXPECT_EQ(listener.Connections(), 0);

    const std::string hostname = readFile("/etc/hostname");
    const std::string firstLine = hostname.substr(0, hostname.find('\n'));
    // A very short host name could turn up in the book's text by chance, so the check needs at
    // least four characters.
    if (firstLine.size() >= 4) {
        EXPECT_EQ(text.find(firstLine), std::string::npos) << "the PDF shows /etc/hostname";
    }
}
