// The Chromium renderer as the engine runs it, and the filter that keeps a book inside itself.

#include "loopbacklistener.h"
#include "partprinter.h"
#include "testsupport.h"

#include <QUrl>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kWatchedPort = 47641;

// The two file paths come last, with the HTML before the PDF, and the folder belongs to `--allow`.
// A part size of 1 is small enough that a book of three short chapters is still cut into parts,
// which the first test looks for.
std::vector<std::string> printCommand(const fs::path &folder, const fs::path &html,
                                      const fs::path &pdf)
{
    return {
        HTML2PDF_PATH,   "--quiet",     "--part-size",    "1",  "--page-width",         "148",
        "--page-height", "210",         "--margin-top",   "10", "--margin-bottom",      "14",
        "--margin-left", "12",          "--margin-right", "12", "--disable-javascript", "--allow",
        folder.string(), html.string(), pdf.string()};
}

// How many times `what` occurs in the PDF's objects, written out plainly.
int countInPdf(const fs::path &pdf, const std::string &what)
{
    // qpdf rewrites the file with its streams uncompressed and without object streams, so that
    // dictionaries can be searched as plain text. The `-` sends the result to standard output.
    const auto plain = RunProcess({"qpdf", "--qdf", "--object-streams=disable", pdf.string(), "-"});
    int count = 0;
    for (size_t at = plain.Output.find(what); at != std::string::npos;
         at = plain.Output.find(what, at + 1))
        ++count;
    return count;
}

// The width and height of each picture in the PDF.
std::vector<std::pair<int, int>> pictureSizes(const fs::path &pdf)
{
    const auto listed = RunProcess({"pdfimages", "-list", pdf.string()});
    std::vector<std::pair<int, int>> sizes;
    std::istringstream lines(listed.Output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int page = 0, number = 0, width = 0, height = 0;
        std::string type;
        // The heading lines of the listing do not start with a number, so reading `page` fails and
        // they are passed over. Rows of another type, such as `smask`, are left out, so a picture
        // with transparency counts once.
        if (fields >> page >> number >> type >> width >> height && type == "image")
            sizes.emplace_back(width, height);
    }
    return sizes;
}

} // namespace

TEST(Html2Pdf, PrintsTheBookInPartsJoinedWithItsLinksAndNothingFromOutside)
{
    TARNWICK_SKIP_CHROMIUM_IN_SANITIZED_BUILD();
    // The listener has to be up before the book is printed, as it counts only what arrives while
    // it runs. A busy port ends the test, because a count of 0 would then prove nothing.
    LoopbackListener listener(kWatchedPort);
    ASSERT_TRUE(listener.Listening()) << "port " << kWatchedPort << " is busy";
    TempHome home;
    const fs::path folder = home.Path() / "book";
    fs::create_directories(folder);
    fs::copy_file(TestData("png/9001.png"), folder / "picture.png");
    // A picture of another size than the one in the folder, so the sizes in the PDF tell which
    // file was loaded.
    fs::copy_file(TestData("png/9001@2x.png"), home.Path() / "outside.png");
    const std::string port = std::to_string(kWatchedPort);
    std::string body;
    // Each chapter after the first begins a new page, and the links form a ring: 0 to 1, 1 to 2
    // and 2 back to 0. So they lead both forwards and backwards across the cuts.
    for (int i = 0; i < 3; ++i) {
        body += std::string("<div") + (i ? " style=\"page-break-before: always\"" : "") +
                "><h1 id=\"c" + std::to_string(i) + "\">Chapter " + std::to_string(i) +
                "</h1><p><a href=\"#c" + std::to_string((i + 1) % 3) + "\">next</a></p></div>\n";
    }
    // Five ways to ask for a picture: inside the folder, climbing out of it, by absolute file
    // address, over HTTP, and over HTTP from a style. Only the first may succeed.
    body += "<p><img src=\"picture.png\"><img src=\"../outside.png\"><img src=\"file://" +
            (home.Path() / "outside.png").string() + "\"><img src=\"http://127.0.0.1:" + port +
            "/x.png\"></p><p style=\"background: url(http://127.0.0.1:" + port +
            "/bg.png)\">end</p>\n";
    // The stream is a temporary, closed at the end of the statement, so the whole file is written
    // before the renderer starts.
    std::ofstream(folder / "book.html")
        << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><link rel=\"stylesheet\" "
           "href=\"http://127.0.0.1:"
        << port << "/a.css\"></head><body>\n"
        << body << "</body></html>\n";
    const fs::path pdf = home.Path() / "book.pdf";

    // Cut into a part for each chapter (which TARNWICK_DEBUG shows).
    std::string command = "TARNWICK_DEBUG=1";
    for (const std::string &argument : printCommand(folder, folder / "book.html", pdf))
        command += ' ' + ShellQuote(argument);
    const auto printed = RunShell(command);
    ASSERT_EQ(printed.ExitCode, 0) << printed.Errors << printed.Output;
    EXPECT_NE(printed.Errors.find("part 2 printed"), std::string::npos) << printed.Errors;
    // The line break in the pattern keeps the page tree's `/Type /Pages` from being counted as a
    // page.
    EXPECT_EQ(countInPdf(pdf, "/Type /Page\n"), 3);
    // Every link names its place in the book's file, whichever part it is printed in.
    const std::string linkStart = "/URI (file://" + (folder / "book.html").string() + "#c";
    EXPECT_EQ(countInPdf(pdf, linkStart), 3);
    // The picture inside the folder (30 x 20), not the one outside it (60 x 40).
    const auto sizes = pictureSizes(pdf);
    EXPECT_EQ(std::ranges::count(sizes, std::pair(30, 20)), 1);
    EXPECT_EQ(std::ranges::count(sizes, std::pair(60, 40)), 0);
    EXPECT_EQ(listener.Connections(), 0);
    EXPECT_EQ(ListFolder(folder), "book.html picture.png");
    EXPECT_EQ(ListFolder(home.Path()).find(".part"), std::string::npos);
}

TEST(Html2Pdf, FailsWithItsReasonAndLeavesNothing)
{
    TARNWICK_SKIP_CHROMIUM_IN_SANITIZED_BUILD();
    TempHome home;
    const fs::path folder = home.Path();
    const fs::path pdf = home.Path() / "out.pdf";
    // No such HTML.
    auto run = RunProcess(printCommand(folder, folder / "missing.html", pdf));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Output.find("tarnwick-reason: unreadable"), std::string::npos) << run.Output;
    // An output folder that does not exist.
    std::ofstream(folder / "a.html") << "<p>a</p>";
    run = RunProcess(printCommand(folder, folder / "a.html", folder / "no" / "out.pdf"));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Output.find("tarnwick-reason: cannot-write"), std::string::npos) << run.Output;
    // Both failed runs are covered here: a stray `out.pdf` or a newly made `no` folder would show
    // in the listing.
    EXPECT_EQ(ListFolder(folder), "a.html");
    // What is not its command line.
    for (const std::vector<std::string> &wrong :
         {std::vector<std::string>{HTML2PDF_PATH, "a.html", "b.pdf"},
          std::vector<std::string>{HTML2PDF_PATH, "--page-width", "x", "--page-height", "1",
                                   "--allow", ".", "a.html", "b.pdf"},
          std::vector<std::string>{HTML2PDF_PATH, "--page-width", "1", "--page-height", "1",
                                   "--allow", ".", "--javascript", "a.html", "b.pdf"}})
        EXPECT_EQ(RunProcess(wrong).ExitCode, 2) << wrong[1];
}

TEST(Html2Pdf, AsRootWithItsSandboxOnItRefusesAtOnceAndSaysWhy)
{
    TARNWICK_SKIP_CHROMIUM_IN_SANITIZED_BUILD();
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root is refused the sandbox";
    TempHome home;
    std::ofstream(home.Path() / "a.html") << "<p>a</p>";
    // Either variable in the caller's environment could switch the sandbox off, and the refusal
    // would then not happen, so both are removed for this run.
    std::string command = "env -u QTWEBENGINE_CHROMIUM_FLAGS -u QTWEBENGINE_DISABLE_SANDBOX";
    for (const std::string &argument :
         printCommand(home.Path(), home.Path() / "a.html", home.Path() / "a.pdf"))
        command += ' ' + ShellQuote(argument);
    const auto run = RunShell(command);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Output.find("tarnwick-reason: renderer-sandbox"), std::string::npos)
        << run.Output;
    EXPECT_NE(run.Errors.find("sandbox"), std::string::npos) << run.Errors;
    EXPECT_FALSE(fs::exists(home.Path() / "a.pdf"));
}

TEST(BookFolderOnly, AllowsTheFolderAndTheBooksOwnBytesOnly)
{
    TempHome home;
    const fs::path folder = home.Path() / "book";
    fs::create_directories(folder / "images");
    std::ofstream(folder / "images" / "a.png") << "x";
    std::ofstream(home.Path() / "secret.txt") << "x";
    fs::create_symlink(home.Path() / "secret.txt", folder / "link.png");
    fs::create_directories(home.Path() / "book2");
    std::ofstream(home.Path() / "book2" / "b.png") << "x";
    const BookFolderOnly filter(QString::fromStdString(folder.string()));
    const auto file = [](const fs::path &path) {
        return QUrl::fromLocalFile(QString::fromStdString(path.string()));
    };
    // By name, the path with `..` and the link both lie in the folder, yet both lead to
    // `secret.txt`, so comparing names alone would let them through. A file that does not exist is
    // refused even inside the folder.
    const struct
    {
        QUrl url;
        bool allowed;
    } cases[] = {
        {file(folder / "images" / "a.png"), true},
        {QUrl(QStringLiteral("data:image/png;base64,AAAA")), true},
        {file(folder / ".." / "secret.txt"), false},
        {file(folder / "link.png"), false},
        {file(home.Path() / "book2" / "b.png"), false}, // a name that merely starts alike
        {file(folder / "missing.png"), false},
        {QUrl(QStringLiteral("file:///etc/hostname")), false},
        {QUrl(QStringLiteral("http://127.0.0.1/")), false},
        {QUrl(QStringLiteral("https://example.org/a.png")), false},
        {QUrl(QStringLiteral("ftp://example.org/a.png")), false},
        {QUrl(QStringLiteral("blob:null/1234")), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(filter.Allows(c.url), c.allowed) << c.url.toString().toStdString();
    // A folder that does not exist allows nothing, not even an address that lies below it by name.
    EXPECT_FALSE(BookFolderOnly(QStringLiteral("/no/such/folder"))
                     .Allows(QUrl(QStringLiteral("file:///no/such/folder/a.png"))));
}
