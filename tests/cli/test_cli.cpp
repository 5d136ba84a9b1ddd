/*
 * Runs the built command-line program through a shell and judges it from outside, by its exit
 * status, its two output streams and the files it leaves behind. A fixture test gets a fresh home
 * with a folder of books and an output folder, starts the program on them, and compares what it
 * printed with lines built from the same paths. The tests hold the program to three exit statuses:
 * 0 when no book failed, skipped ones included, 1 when a book failed, and 2 when the arguments or
 * the output folder are refused before any book starts. Finished PDFs are checked with pdfinfo,
 * pdftotext, pdfimages and qpdf, which must be installed. The test of names in JSON is the
 * exception: it calls BookJson directly and starts no process.
 */
#include "cliconsole.h"
#include "testsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The tests only copy books out of this folder into a home of their own, so a run that writes
// beside its books leaves the samples as they are.
const fs::path kData = TEST_DATA_DIR;

// For tests that don't mind which stream a line came on. Those that must tell standard output from
// standard error call RunShell themselves and keep its ProcessResult.
struct Result
{
    // Outside 0 to 255, so a Result that was never filled in cannot pass for a real exit status.
    int status = -1;
    std::string output; // standard output and error together
};

// Runs a shell script: its last command's exit status and all it printed.
Result RunScript(const std::string &script)
{
    // The braces make the redirection cover the whole script: in `a; b 2>&1` only b's errors would
    // be caught. The shell needs the semicolon before the closing brace, so a script passed in
    // must not end with one of its own.
    const ProcessResult ran = RunShell("{ " + script + "; } 2>&1");
    return {ran.ExitCode, ran.Output};
}

// The arguments are pasted in as shell text, so one string can hold several options. A path among
// them has to go through ShellQuote first, or a space or backslash in it would be read by the
// shell.
Result RunCli(const std::string &arguments)
{
    return RunScript(ShellQuote(CLI_PATH) + " " + arguments);
}

// Matches anywhere in the text. An expected part that ends in "\n" also fixes the end of its line,
// but its start stays open: "1 converted" is found in "11 converted" too.
bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Splits at newlines and drops them. A final newline adds no empty line: "a\nb\n" and "a\nb" both
// give two lines, and empty text gives none.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A field of what pdfinfo says of a PDF.
std::string PdfInfo(const fs::path &pdf, const std::string &field)
{
    // The loop keeps the vector that Lines returns, which owns copies of the text, so the process
    // result may be gone by the time the lines are read.
    for (const std::string &line : Lines(RunProcess({"pdfinfo", pdf.string()}).Output)) {
        // A search backwards from position 0 can only match at the start, so this is a prefix
        // test. For "Pages" the value is looked for from index 6, just past the colon, and the
        // padding spaces are skipped: "Pages:   12" gives "12".
        if (line.rfind(field + ":", 0) == 0)
            return line.substr(line.find_first_not_of(' ', field.size() + 1));
    }
    // A field that pdfinfo didn't print, or a PDF it couldn't read, gives an empty string. No
    // expected value in these tests is empty, so the comparison fails there.
    return {};
}

// A copy of tarnwick-cli in `app`, its core/ holding links to those tools of `core`; a
// core/wkhtmltopdf not among them is a dangling link, as an installation leaves it on a system
// without wkhtmltopdf.
fs::path CopyOfTheProgram(const fs::path &app, const fs::path &core,
                          const std::vector<std::string> &tools)
{
    fs::create_directories(app / "core");
    // Throws if the copy is there already, as does making a link twice, so each call needs an
    // `app` folder that hasn't been used before.
    fs::copy_file(CLI_PATH, app / "tarnwick-cli");
    // The links need absolute targets, as a relative one would be resolved from app/core.
    // canonical() gives that and also throws when the tool doesn't exist, so a misspelt name ends
    // the test here and doesn't pass for a missing tool.
    for (const std::string &tool : tools)
        fs::create_symlink(fs::canonical(core / tool), app / "core" / tool);
    // Nothing creates app/nowhere, so the name wkhtmltopdf is listed in core/ but opening it
    // fails. Code that only looks at the folder's entries would take the renderer for installed.
    if (std::ranges::find(tools, "wkhtmltopdf") == tools.end())
        fs::create_symlink(app / "nowhere" / "wkhtmltopdf", app / "core" / "wkhtmltopdf");
    return app / "tarnwick-cli";
}

// GoogleTest makes a new fixture for each test, so no PDF or workspace file carries over. The
// books folder starts with one book that converts and one that fails, so converting it unchanged
// gives "1 converted, 0 skipped, 1 failed" and status 1. Tests that add or remove books shift
// those counts.
class Cli : public testing::Test
{
protected:
    void SetUp() override
    {
        m_out = m_home.Path() / "out";
        fs::create_directories(m_out);
        m_books = m_home.Path() / "books";
        fs::create_directories(m_books);
        for (const char *book : {"sample.azw", "notabook.azw"})
            fs::copy_file(kData / book, m_books / book);
    }

    TempHome m_home; // also gives the program a private workspace
    fs::path m_out;
    fs::path m_books;
};

TEST_F(Cli, HelpAndBadArguments)
{
    const Result help = RunCli("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Contains(help.output, "Usage: tarnwick-cli"));

    const Result version = RunCli("--version");
    EXPECT_EQ(version.status, 0);
    // The macro must be a string literal, since it is joined to its neighbours at compile time.
    // Comparing the whole output means that the version is the only thing printed.
    EXPECT_EQ(version.output, "tarnwick-cli " TARNWICK_VERSION "\n");

    // Values just outside the range at both ends (49 and 1001), zero, and a number with a unit, in
    // both the spaced and the "=" form. The book x.azw doesn't exist, which alone would give
    // status 1, so status 2 shows that the sizes are checked first.
    for (const char *size :
         {"--page-width 0", "--page-width 49", "--page-height=1001", "--page-width 28mm"}) {
        const Result bad = RunCli(std::string(size) + " x.azw");
        EXPECT_EQ(bad.status, 2) << size;
        EXPECT_TRUE(Contains(bad.output, "wants millimetres (to a tenth) from 50 to 1000"))
            << bad.output;
        EXPECT_TRUE(Contains(bad.output, "Try 'tarnwick-cli --help'"));
    }
}

// An output folder that cannot take the PDFs is found before any book converts: one line that
// says why, status 2, and nothing written anywhere.
TEST_F(Cli, AnOutputFolderThatCannotBeWrittenEndsTheRunBeforeItStarts)
{
    // The unnamed stream is destroyed at the end of this statement, which writes and closes the
    // file before the program runs. The other tests make their small files the same way.
    std::ofstream(m_home.Path() / "file") << "not a folder";
    const fs::path readOnly = m_home.Path() / "read-only";
    fs::create_directories(readOnly);
    // Takes away the owner's write permission alone. Reading stays allowed, so the folder can
    // still be listed at the end of the test.
    fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::remove);
    // The superuser writes into any folder of its own; sysfs refuses new files even to it.
    const fs::path unwritable = geteuid() == 0 ? fs::path("/sys") : readOnly;

    const std::pair<fs::path, std::string> cases[] = {
        {m_home.Path() / "nowhere", "the output folder doesn't exist"},
        {m_home.Path() / "file", "the output folder is not a folder"},
        {unwritable, "the output folder cannot be written (Permission denied)"},
    };
    for (const auto &[folder, problem] : cases) {
        // Run with the streams apart, because the message has to be on standard error and standard
        // output has to stay empty.
        const ProcessResult run =
            RunShell(ShellQuote(CLI_PATH) + " -o " + ShellQuote(folder.string()) + " " +
                     ShellQuote(m_books.string()));
        EXPECT_EQ(run.ExitCode, 2) << folder;
        // Equality, where a search for the message would let a second line or a usage hint pass
        // unnoticed.
        EXPECT_EQ(run.Errors, "tarnwick-cli: " + problem + ": " + folder.string() + "\n");
        EXPECT_EQ(run.Output, "");
    }
    EXPECT_EQ(ListFolder(m_books), "notabook.azw sample.azw");
    EXPECT_EQ(ListFolder(readOnly), "");
    // The workspace may be missing or empty, and both mean that nothing was written. The existence
    // check comes first so that a missing folder is not listed.
    EXPECT_FALSE(fs::exists(m_home.Workspace()) && !ListFolder(m_home.Workspace()).empty());
}

// Results on standard output, failures on standard error, and with --quiet only the failures.
TEST_F(Cli, ResultsGoToStandardOutputAndFailuresToStandardError)
{
    // One job at a time keeps the order of the messages fixed, which the exact comparison of
    // standard error below relies on.
    const std::string command = ShellQuote(CLI_PATH) + " --jobs 1 -o " +
                                ShellQuote(m_out.string()) + " " + ShellQuote(m_books.string());
    const std::string sample = (m_books / "sample.azw").string();
    const std::string failed =
        "failed: " + (m_books / "notabook.azw").string() + ": not an AZW/MOBI book\n";

    // x.epub is never created, so it is reported as missing and its ending doesn't come into it.
    const ProcessResult run = RunShell(command + " " + ShellQuote((m_books / "x.epub").string()));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(Contains(run.Output,
                         "converted: " + sample + " -> " + (m_out / "sample.pdf").string() + "\n"))
        << run.Output;
    // The total counts the two books found in the folder, without the path that doesn't exist. The
    // summary does count that path: 1 converted and 2 failed make 3.
    EXPECT_TRUE(Contains(run.Output, "converting 1/2: "));
    EXPECT_TRUE(Contains(run.Output, "\n1 converted, 0 skipped, 2 failed\n"));
    EXPECT_FALSE(Contains(run.Output, "failed:")) << run.Output;
    // The missing path is reported before the book that fails to convert, though it comes last on
    // the command line.
    EXPECT_EQ(run.Errors, "tarnwick-cli: no such file or folder: " + (m_books / "x.epub").string() +
                              "\n" + failed);

    // Without this the second run would find the PDF and skip the book, and the last check would
    // only see the first run's file.
    fs::remove(m_out / "sample.pdf");
    const ProcessResult quiet = RunShell(command + " --quiet");
    EXPECT_EQ(quiet.ExitCode, 1);
    EXPECT_EQ(quiet.Output, "");
    EXPECT_EQ(quiet.Errors, failed);
    EXPECT_TRUE(fs::exists(m_out / "sample.pdf"));
}

TEST_F(Cli, ConvertsAFolderIntoTheOutputFolderAndReportsEachBook)
{
    // Inside a folder, a file without a book's ending is passed over in silence: it gets no line
    // and no place in the counts, which stay at one converted and one failed.
    std::ofstream(m_books / "notes.txt") << "not a book and not an .azw name";
    const Result run =
        RunCli("-o " + ShellQuote(m_out.string()) + " " + ShellQuote(m_books.string()));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "converted: " + (m_books / "sample.azw").string() + " -> " +
                                         (m_out / "sample.pdf").string()))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "failed: " + (m_books / "notabook.azw").string() +
                                         ": not an AZW/MOBI book\n"));
    EXPECT_TRUE(Contains(run.output, "1 converted, 0 skipped, 1 failed\n"));
    EXPECT_TRUE(fs::exists(m_out / "sample.pdf"));
    EXPECT_FALSE(fs::exists(m_out / "notabook.pdf"));
    EXPECT_FALSE(Contains(run.output, "notes.txt"));
}

TEST_F(Cli, AnExistingPdfIsSkippedUnlessOverwriteIsGiven)
{
    const std::string book = ShellQuote((m_books / "sample.azw").string());
    // With no -o the target is beside the book, so this file is in the way of the first run.
    std::ofstream(m_books / "sample.pdf") << "keep me";

    // A skipped book is no failure.
    const Result skipped = RunCli(book);
    EXPECT_EQ(skipped.status, 0) << skipped.output;
    EXPECT_TRUE(Contains(skipped.output, "skipped: "));
    EXPECT_TRUE(Contains(skipped.output, "0 converted, 1 skipped, 0 failed\n"));
    std::ifstream kept(m_books / "sample.pdf");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");

    const Result replaced = RunCli("--overwrite --beside-source " + book);
    EXPECT_EQ(replaced.status, 0) << replaced.output;
    EXPECT_TRUE(Contains(replaced.output, "1 converted, 0 skipped, 0 failed\n"));
    // The placeholder was 7 bytes long, so a size above 1000 means that a real PDF has taken its
    // place.
    EXPECT_GT(fs::file_size(m_books / "sample.pdf"), 1000u);
}

TEST_F(Cli, TakesEveryKindOfBookFromAFolderInAnyLetterCaseAndNamesKfx)
{
    const fs::path kinds = m_home.Path() / "kinds";
    // A folder whose name ends like a book's. It must be neither opened as a book nor mentioned in
    // the output.
    fs::create_directories(kinds / "sub.azw");
    // Sample file and the name it gets here. The new names mix upper and lower case. kfx.azw keeps
    // an accepted ending while its content is KFX, so it is taken from the folder by name and then
    // fails by content.
    const std::pair<const char *, const char *> books[] = {
        {"azw3-sample.azw3", "Novel.AZW3"}, {"mobi-sample.mobi", "Story.Mobi"},
        {"prc-sample.prc", "old.prc"},      {"sample.azw", "plain.azw"},
        {"kfx.azw", "newer.azw"},
    };
    for (const auto &[from, to] : books)
        fs::copy_file(kData / from, kinds / to);
    std::ofstream(kinds / "book.kfx") << "not one of the names";
    std::ofstream(kinds / "book.epub") << "nor this";

    const Result run =
        RunCli("-o " + ShellQuote(m_out.string()) + " " + ShellQuote(kinds.string()));
    EXPECT_EQ(run.status, 1) << run.output;
    for (const char *name : {"Novel.AZW3", "Story.Mobi", "old.prc", "plain.azw"}) {
        // Only the ending is replaced and the rest keeps its case: Novel.AZW3 becomes Novel.pdf.
        const std::string pdf = (m_out / fs::path(name).replace_extension(".pdf")).string();
        EXPECT_TRUE(Contains(run.output, "converted: " + (kinds / name).string() + " -> " + pdf))
            << run.output;
        EXPECT_TRUE(fs::exists(pdf));
    }
    EXPECT_TRUE(Contains(run.output, "failed: " + (kinds / "newer.azw").string() +
                                         ": KFX books are not supported\n"));
    EXPECT_TRUE(Contains(run.output, "4 converted, 0 skipped, 1 failed\n"));
    for (const char *other : {"book.kfx", "book.epub", "sub.azw"})
        EXPECT_FALSE(Contains(run.output, other)) << other;
    // Working files are removed after the run, also those of the book that failed.
    EXPECT_EQ(ListFolder(m_home.Workspace()), "");
}

// Book.azw and Book.mobi side by side both make Book.pdf: the second is skipped, also with
// --overwrite, which replaces only what was there before the run.
TEST_F(Cli, TwoBooksThatMakeOnePdfInOneRunNeverReplaceEachOther)
{
    const fs::path pair = m_home.Path() / "pair";
    fs::create_directories(pair);
    fs::copy_file(kData / "sample.azw", pair / "Book.azw");
    fs::copy_file(kData / "mobi-sample.mobi", pair / "Book.mobi");
    // A PDF from before the run, which --overwrite may replace once. The program therefore has to
    // tell this file from the one it has just made under the same name.
    std::ofstream(pair / "Book.pdf") << "from before";

    const Result run = RunCli("--overwrite " + ShellQuote(pair.string()));
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string pdf = (pair / "Book.pdf").string();
    EXPECT_TRUE(Contains(run.output, "converted: " + (pair / "Book.azw").string() + " -> " + pdf))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "skipped: " + (pair / "Book.mobi").string() + ": " + pdf +
                                         " was made from " + (pair / "Book.azw").string() +
                                         " in this run\n"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "1 converted, 1 skipped, 0 failed\n"));
    // Text from a converted book shows that the old "from before" file was really replaced.
    EXPECT_TRUE(Contains(RunProcess({"pdftotext", pdf, "-"}).Output,
                         "Tarnwick turns this sample book into a PDF."));
}

// What a reader would compare of two PDFs of one book: pages, pictures (page and size) and
// outline (title and page).
std::string PdfSummary(const fs::path &pdf)
{
    const std::string file = ShellQuote(pdf.string());
    return RunShell("pdfinfo " + file + " | grep '^Pages:'; pdfimages -list " + file +
                    " | tail -n +3 | awk '{print \"picture\", $1, $4, $5}'; qpdf --json=2 "
                    "--json-key=outlines " +
                    file + " | grep -E '\"(title|destpageposfrom1)\"'")
        .Output;
}

// Books of different lengths, two at a time: each PDF is the one that the book makes alone,
// and every line of the output is one whole line of its own kind.
TEST_F(Cli, TwoBooksAtOnceMakeThePdfsThatOneAtATimeMakes)
{
    for (const char *book : {"linked.azw", "oldformat.azw", "hybrid.azw", "azw3-sample.azw3"})
        fs::copy_file(kData / book, m_books / book);
    // The two runs need separate output folders: in a shared one the second run would skip the
    // books that the first had converted.
    const fs::path alone = m_home.Path() / "alone";
    fs::create_directories(alone);

    const Result one =
        RunCli("--jobs 1 -o " + ShellQuote(alone.string()) + " " + ShellQuote(m_books.string()));
    const Result two =
        RunCli("-j 2 -o " + ShellQuote(m_out.string()) + " " + ShellQuote(m_books.string()));

    EXPECT_EQ(one.status, 1) << one.output;
    EXPECT_EQ(two.status, 1) << two.output;
    for (const char *pdf :
         {"linked.pdf", "oldformat.pdf", "hybrid.pdf", "azw3-sample.pdf", "sample.pdf"}) {
        const std::string summary = PdfSummary(alone / pdf);
        // Two missing PDFs would have equal, empty summaries. This check makes sure that there is
        // something to compare.
        EXPECT_TRUE(Contains(summary, "Pages:")) << pdf;
        EXPECT_EQ(PdfSummary(m_out / pdf), summary) << pdf;
    }
    // Known content of two samples, to show that the summary really holds outline titles and
    // pictures.
    EXPECT_TRUE(Contains(PdfSummary(m_out / "linked.pdf"), "1.2.1 A Detour"));
    EXPECT_TRUE(Contains(PdfSummary(m_out / "oldformat.pdf"), "picture 4 120 80"));

    // The lines of one at a time, in whatever order the books end and start.
    std::string outputOne = one.output;
    // Puts the second run's folder in place of the first's, so that equal results give equal
    // lines. The loop ends because the new path doesn't contain the old one.
    for (size_t at; (at = outputOne.find(alone.string())) != std::string::npos;)
        outputOne.replace(at, alone.string().size(), m_out.string());
    // Takes the count out of a progress line, since the number a book gets depends on when it
    // starts. In "converting 3/6: x" the space is at 10 and the colon at 14, so four characters go
    // and "converting: x" is left.
    const auto uncounted = [](std::vector<std::string> lines) {
        for (std::string &line : lines) {
            if (line.rfind("converting ", 0) == 0)
                line.erase(line.find(' '), line.find(':') - line.find(' '));
        }
        return lines;
    };
    std::vector<std::string> linesOne = uncounted(Lines(outputOne));
    std::vector<std::string> linesTwo = uncounted(Lines(two.output));
    // If two jobs wrote into each other's lines, the pieces would fit none of these four forms.
    for (const std::string &line : linesTwo) {
        const bool whole =
            line.rfind("converting: " + m_books.string() + "/", 0) == 0 ||
            line.rfind("converted: " + m_books.string() + "/", 0) == 0 ||
            line == "failed: " + (m_books / "notabook.azw").string() + ": not an AZW/MOBI book" ||
            line == "5 converted, 0 skipped, 1 failed";
        EXPECT_TRUE(whole) << line;
    }
    // Sorting removes the differences in order but keeps repeated lines, so a line printed twice
    // by one run alone still fails the comparison.
    std::sort(linesOne.begin(), linesOne.end());
    std::sort(linesTwo.begin(), linesTwo.end());
    EXPECT_EQ(linesTwo, linesOne);
    EXPECT_EQ(ListFolder(m_home.Workspace()), "");
}

// Under --jobs the largest books start first, not in the list's order; the lines count the books
// as they start, and a book whose PDF is there already starts not at all.
TEST_F(Cli, BooksAreCountedInTheOrderTheyStart)
{
    for (const char *book : {"hybrid.azw", "linked.azw", "oldformat.azw"})
        fs::copy_file(kData / book, m_books / book);
    // Makes hybrid.azw a skipped book: of the five in the folder, four start.
    std::ofstream(m_out / "hybrid.pdf") << "from before";

    const ProcessResult run =
        RunShell(ShellQuote(CLI_PATH) + " --jobs 2 -o " + ShellQuote(m_out.string()) + " " +
                 ShellQuote(m_books.string()));
    EXPECT_EQ(run.ExitCode, 1) << run.Errors;
    std::vector<std::string> counts;
    for (const std::string &line : Lines(run.Output)) {
        if (line.rfind("converting ", 0) == 0)
            counts.push_back(line.substr(0, line.find(':')));
    }
    // Compared unsorted, so the numbers must rise in the order printed. The total stays at 5 with
    // the skipped book in it, and "5/5" is not reached.
    EXPECT_EQ(counts, (std::vector<std::string>{"converting 1/5", "converting 2/5",
                                                "converting 3/5", "converting 4/5"}))
        << run.Output;
    const std::string hybrid = (m_books / "hybrid.azw").string();
    EXPECT_TRUE(Contains(run.Output, "skipped: " + hybrid + ": "));
    // The first and the last occurrence are the same only if there is no second one. The check
    // above has already made sure that there is one at all.
    EXPECT_EQ(run.Output.find(hybrid), run.Output.rfind(hybrid)) << "one line for the skipped book";
    EXPECT_TRUE(Contains(run.Output, "3 converted, 1 skipped, 1 failed\n"));
}

TEST_F(Cli, ANamedPageSizeGivesThePdfThatSize)
{
    const Result run = RunCli("--page-size letter -o " + ShellQuote(m_out.string()) + " " +
                              ShellQuote((m_books / "sample.azw").string()));
    EXPECT_EQ(run.status, 0) << run.output;
    // Letter is 8.5 by 11 inches, and at 72 points to the inch that is 612 by 792. pdfinfo adds
    // the name in brackets when it recognises the size.
    EXPECT_EQ(PdfInfo(m_out / "sample.pdf", "Page size"), "612 x 792 pts (letter)");
}

// Each book's outcome as one JSON object a line, whatever it is, and nothing else on standard
// output.
TEST_F(Cli, JsonGivesOneObjectPerBook)
{
    fs::copy_file(kData / "linked.azw", m_books / "linked.azw");
    std::ofstream(m_out / "linked.pdf") << "from before";
    const std::string gone = (m_home.Path() / "gone.azw").string();

    const ProcessResult run =
        RunShell(ShellQuote(CLI_PATH) + " --json -o " + ShellQuote(m_out.string()) + " " +
                 ShellQuote(m_books.string()) + " " + ShellQuote(gone));
    EXPECT_EQ(run.ExitCode, 1);
    std::map<std::string, QJsonObject> books;
    // Parsing line by line also fails on an object spread over several lines and on any progress
    // or summary text among the objects.
    for (const std::string &line : Lines(run.Output)) {
        QJsonParseError error{};
        const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        ASSERT_TRUE(json.isObject()) << line << ": " << error.errorString().toStdString();
        const QJsonObject book = json.object();
        // QJsonObject returns its keys sorted, so this list is alphabetical and says nothing about
        // the order in which they are printed.
        EXPECT_EQ(book.keys(), (QStringList{"book", "pages", "pdf", "reason", "seconds", "status"}))
            << line;
        books[book["book"].toString().toStdString()] = book;
    }
    // Three books from the folder and the missing path. It has to stop the test on failure,
    // because looking up a path that isn't in the map below would quietly add an empty object.
    ASSERT_EQ(books.size(), 4u) << run.Output;

    const QJsonObject converted = books[(m_books / "sample.azw").string()];
    const std::string pdf = (m_out / "sample.pdf").string();
    EXPECT_EQ(converted["status"].toString(), "converted");
    EXPECT_EQ(converted["pdf"].toString().toStdString(), pdf);
    EXPECT_TRUE(converted["reason"].isNull());
    // The page count is checked against the finished file as pdfinfo reads it, not just for being
    // there.
    EXPECT_EQ(PdfInfo(pdf, "Pages"), std::to_string(converted["pages"].toInt()));
    EXPECT_GT(converted["pages"].toInt(), 1);
    EXPECT_GT(converted["seconds"].toDouble(), 0.0);

    const struct
    {
        std::string book;
        const char *status;
        // Empty stands for null in the JSON. A skipped book does have a path here: that of the PDF
        // in its way.
        std::string pdf;
        std::string reason;
    } others[] = {
        {(m_books / "notabook.azw").string(), "failed", "", "not an AZW/MOBI book"},
        {(m_books / "linked.azw").string(), "skipped", (m_out / "linked.pdf").string(),
         (m_out / "linked.pdf").string() + " already exists (use --overwrite to replace it)"},
        {gone, "failed", "", "no such file or folder"},
    };
    for (const auto &other : others) {
        const QJsonObject book = books[other.book];
        EXPECT_EQ(book["status"].toString().toStdString(), other.status) << other.book;
        EXPECT_EQ(book["pdf"].toString().toStdString(), other.pdf) << other.book;
        // toString() gives an empty string for null as well as for "", so the line above can't
        // tell them apart. This one asks for a real null.
        EXPECT_EQ(book["pdf"].isNull(), other.pdf.empty()) << other.book;
        EXPECT_EQ(book["reason"].toString().toStdString(), other.reason) << other.book;
        EXPECT_TRUE(book["pages"].isNull()) << other.book;
    }
    // Failures are still told to people.
    EXPECT_TRUE(Contains(run.Errors, "failed: " + (m_books / "notabook.azw").string()));
}

// What a file system allows in a name, and what JSON asks to be escaped, reads back as it was;
// bytes that are no UTF-8 read back as U+FFFD.
TEST(CliJson, NamesReadBackAsTheyWere)
{
    // Each byte that isn't part of valid UTF-8 becomes one U+FFFD. The sequence E6 97, cut short
    // of its third byte, gives two, and the encoded surrogate ED A0 80 gives three. Quotes,
    // backslashes and control characters have to come back unchanged.
    const std::pair<std::string, QString> names[] = {
        {"plain.azw", "plain.azw"},
        {"say \"hi\"\\ back\\slash.azw", "say \"hi\"\\ back\\slash.azw"},
        {"line\nbreak\ttab\x01\x7f.azw", "line\nbreak\ttab\x01\x7f.azw"},
        {"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xe6\x97\xa5 \xf0\x9f\x93\x96.azw",
         QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xe6\x97\xa5 \xf0\x9f\x93\x96.azw")},
        {"latin1 \xe9t\xe9.azw", QString::fromUtf16(u"latin1 \ufffdt\ufffd.azw")},
        {"cut \xe6\x97", QString::fromUtf16(u"cut \ufffd\ufffd")},
        {"overlong \xc0\xaf surrogate \xed\xa0\x80",
         QString::fromUtf16(u"overlong \ufffd\ufffd surrogate \ufffd\ufffd\ufffd")},
    };
    for (const auto &[name, expected] : names) {
        // An empty PDF path must read back as null. 1.5 has an exact binary form, so it can be
        // compared for equality after the trip through text.
        const std::string line = BookJson(name, "", "failed", "why", -1, 1.5);
        const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(line));
        ASSERT_TRUE(json.isObject()) << line;
        EXPECT_EQ(json["book"].toString(), expected) << line;
        EXPECT_TRUE(json["pdf"].isNull());
        EXPECT_EQ(json["seconds"].toDouble(), 1.5);
    }
}

TEST_F(Cli, AFileThatIsNoBookIsRefused)
{
    // The file exists but has no book's ending. Named on the command line it is refused and
    // counted as failed, unlike such a file met inside a folder.
    std::ofstream(m_books / "story.epub") << "x";
    const Result run = RunCli(ShellQuote((m_books / "story.epub").string()) + " " +
                              ShellQuote((m_books / "missing.azw").string()));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.output, "not a book (.azw, .azw3, .mobi, .prc): "));
    EXPECT_TRUE(Contains(run.output, "no such file or folder: "));
    EXPECT_TRUE(Contains(run.output, "0 converted, 0 skipped, 2 failed\n"));
}

TEST_F(Cli, EachFailedBookGetsOneLineThatSaysWhyInItsOwnName)
{
    for (const char *book : {"encrypted.azw", "truncated.azw"})
        fs::copy_file(kData / book, m_books / book);
    const Result run =
        RunCli("-o " + ShellQuote(m_out.string()) + " " + ShellQuote(m_books.string()));
    EXPECT_EQ(run.status, 1);
    // The reason is matched together with the newline after it, so nothing may follow it on the
    // line. sample.azw is in the folder as well and accounts for the one converted book.
    const std::pair<const char *, const char *> lines[] = {
        {"encrypted.azw", "encrypted (DRM) books are not supported"},
        {"notabook.azw", "not an AZW/MOBI book"},
        {"truncated.azw", "the book is damaged"},
    };
    for (const auto &[book, reason] : lines) {
        EXPECT_TRUE(
            Contains(run.output, "failed: " + (m_books / book).string() + ": " + reason + "\n"))
            << run.output;
    }
    EXPECT_TRUE(Contains(run.output, "1 converted, 0 skipped, 3 failed\n"));
    EXPECT_FALSE(Contains(run.output, "tmpmobi")) << "the workspace copy is no name for a book";
}

TEST_F(Cli, AMissingToolIsNamed)
{
    // A copy of the program beside a core/ that lacks the finishing tool.
    const fs::path app = m_home.Path() / "app";
    // The real tools, without pdffinish. wkhtmltopdf is named here so that it gets a working link
    // and the finishing tool is the only one missing.
    const fs::path program = CopyOfTheProgram(app, fs::path(CLI_PATH).parent_path() / "core",
                                              {"mobi2html", "wkhtmltopdf"});

    const Result run =
        RunScript(ShellQuote(program.string()) + " -o " + ShellQuote(m_out.string()) + " " +
                  ShellQuote((m_books / "sample.azw").string()));
    // A missing tool fails the book and not the whole run, hence 1 and not 2. The path in the
    // message lies in the copy's own core/, not in that of the program it was copied from.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.output,
                         ": a tool is missing (" + (app / "core" / "pdffinish").string() + ")\n"))
        << run.output;
    EXPECT_FALSE(fs::exists(m_out / "sample.pdf"));
}

// With the stand-in tools, whose PDF names the renderer that made it: the automatic choice is
// wkhtmltopdf where it is there and the Chromium renderer where not; a chosen renderer that is
// missing fails the book and says how to choose the other, where that one is there.
TEST_F(Cli, TheRendererIsTheOneChosenOrTheOneThereAndAMissingOneIsNamed)
{
    // The rows cover both renderers, one of them and none, against the automatic choice and a
    // named one. The value wkhtmltopdf is accepted in any mix of letter case, and chromium stands
    // for the tool html2pdf.
    const struct
    {
        std::vector<std::string> renderers; // in core/
        const char *option;
        // The prefix "renderer: " decides which branch below checks the row. Failure texts end in
        // a newline on purpose: "is not installed\n" doesn't match when a hint to choose the other
        // renderer follows.
        const char *outcome; // the renderer that made the PDF, or why the book failed
    } cases[] = {
        {{"wkhtmltopdf", "html2pdf"}, "", "renderer: wkhtmltopdf"},
        {{"html2pdf"}, "", "renderer: html2pdf"},
        {{"wkhtmltopdf", "html2pdf"}, "--renderer chromium", "renderer: html2pdf"},
        {{"wkhtmltopdf", "html2pdf"}, "--renderer=WkHtmlToPdf", "renderer: wkhtmltopdf"},
        {{"html2pdf"},
         "--renderer wkhtmltopdf",
         "the renderer wkhtmltopdf is not installed (choose --renderer chromium)\n"},
        {{"wkhtmltopdf"},
         "--renderer chromium",
         "the Chromium renderer is not installed (choose --renderer wkhtmltopdf)\n"},
        {{}, "--renderer chromium", "the Chromium renderer is not installed\n"},
        {{},
         "--renderer auto",
         "no renderer is installed: neither wkhtmltopdf nor the Chromium renderer\n"},
    };
    int number = 0;
    for (const auto &[renderers, option, outcome] : cases) {
        SCOPED_TRACE(std::string(option) + " with " + std::to_string(renderers.size()));
        std::vector<std::string> tools = {"mobi2html", "pdffinish"};
        tools.insert(tools.end(), renderers.begin(), renderers.end());
        // A folder for each case (app1, app2 and so on), as the copy of the program can't be made
        // twice in one place. The output folder lies inside it, so no case finds the PDF of an
        // earlier one and skips the book.
        const fs::path app = m_home.Path() / ("app" + std::to_string(++number));
        const fs::path out = app / "out";
        fs::create_directories(out);
        const fs::path program = CopyOfTheProgram(app, STANDIN_CORE_DIR, tools);
        const fs::path book = m_books / "sample.azw";
        const Result run = RunScript(ShellQuote(program.string()) + " " + option + " -o " +
                                     ShellQuote(out.string()) + " " + ShellQuote(book.string()));
        if (std::string_view(outcome).starts_with("renderer: ")) {
            EXPECT_EQ(run.status, 0) << run.output;
            // The newline after the name makes sure that the whole name is matched and not just
            // the start of a longer one.
            EXPECT_TRUE(Contains(ReadFile(out / "sample.pdf"), std::string(outcome) + "\n"));
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_TRUE(Contains(run.output, "failed: " + book.string() + ": " + outcome))
                << run.output;
            EXPECT_FALSE(fs::exists(out / "sample.pdf"));
        }
    }
}

// Where the system has no wkhtmltopdf, the automatic choice converts a real book with the
// Chromium renderer.
TEST_F(Cli, WithoutWkhtmltopdfTheChromiumRendererConvertsTheBook)
{
#ifndef HTML2PDF_PATH
    GTEST_SKIP() << "this build has no Chromium renderer (core/html2pdf): Qt WebEngine was not "
                    "found when it was configured";
#else
    TARNWICK_SKIP_CHROMIUM_IN_SANITIZED_BUILD();
    const fs::path core = fs::path(CLI_PATH).parent_path() / "core";
    ASSERT_TRUE(fs::equivalent(core / "html2pdf", HTML2PDF_PATH));
    // wkhtmltopdf is left out, so it becomes a dangling link and the automatic choice has only
    // html2pdf to turn to.
    const fs::path program =
        CopyOfTheProgram(m_home.Path() / "app", core, {"mobi2html", "pdffinish", "html2pdf"});
    // Chromium keeps root out of its sandbox; the tests alone turn it off.
    const std::string sandbox = geteuid() == 0 ? "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox " : "";
    // The variable is set in front of the command, for this one run. RunCli couldn't do that, as
    // it puts the program's path first.
    const Result run =
        RunScript(sandbox + ShellQuote(program.string()) + " --json -o " +
                  ShellQuote(m_out.string()) + " " + ShellQuote((m_books / "sample.azw").string()));
    EXPECT_EQ(run.status, 0) << run.output;
    const fs::path pdf = m_out / "sample.pdf";
    // Output holds both streams, so the JSON object has to be the first line printed. at(0) throws
    // if there was no output, where [0] would be undefined.
    const QJsonObject result =
        QJsonDocument::fromJson(QByteArray::fromStdString(Lines(run.output).at(0))).object();
    EXPECT_EQ(result["status"].toString(), "converted") << run.output;
    EXPECT_GT(result["pages"].toInt(), 1) << run.output;
    // Whole: the pages it counted are the pages a reader finds, with their text.
    EXPECT_EQ(PdfInfo(pdf, "Pages"), std::to_string(result["pages"].toInt()));
    EXPECT_EQ(PdfInfo(pdf, "Creator"), "Tarnwick");
    EXPECT_TRUE(Contains(RunProcess({"pdftotext", pdf.string(), "-"}).Output, "Chapter"));
#endif
}

TEST_F(Cli, AFifoOrADeviceIsRefusedAtOnceAsABookOrATarget)
{
    // Opening any of them to read would wait for a writer, or read for ever: `timeout` ends a
    // run that hangs, and the test fails on its status.
    const fs::path pipe = m_books / "pipe.azw";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // A link with a book's name that leads to a device with no end, so the program has to judge
    // what the link points to and not the link itself.
    const fs::path zero = m_books / "zero.azw";
    fs::create_symlink("/dev/zero", zero);
    // The third book is a good one, but a FIFO stands where its PDF should go.
    ASSERT_EQ(mkfifo((m_out / "sample.pdf").c_str(), 0600), 0);
    // When the time is up, timeout with KILL ends with status 137, so a run that hangs can't be
    // taken for the expected 1.
    const Result run =
        RunScript("timeout -s KILL 120 " + ShellQuote(CLI_PATH) + " -o " +
                  ShellQuote(m_out.string()) + " " + ShellQuote(pipe.string()) + " " +
                  ShellQuote(zero.string()) + " " + ShellQuote((m_books / "sample.azw").string()));
    EXPECT_EQ(run.status, 1) << run.output;
    for (const fs::path &book : {pipe, zero}) {
        EXPECT_TRUE(
            Contains(run.output, "failed: " + book.string() + ": the book is not a regular file\n"))
            << run.output;
    }
    EXPECT_TRUE(Contains(run.output, "failed: " + (m_books / "sample.azw").string() +
                                         ": the target is not a regular file (" +
                                         (m_out / "sample.pdf").string() + ")\n"))
        << run.output;
    // An ordinary file at the target would have made sample.azw a skipped book. With a FIFO there
    // it counts as failed.
    EXPECT_TRUE(Contains(run.output, "0 converted, 0 skipped, 3 failed\n")) << run.output;
    // The FIFO must still be there and not have been replaced by a PDF.
    EXPECT_TRUE(fs::is_fifo(m_out / "sample.pdf"));
}

TEST_F(Cli, AnyNameTheSystemAllowsConvertsByteForByte)
{
    // A backslash is no separator here; 0xE9 is an é in Latin-1, which an old archive keeps.
    const std::string names[] = {"back\\slash", "caf\xe9"};
    for (const std::string &name : names)
        fs::copy_file(kData / "sample.azw", m_books / (name + ".azw"));
    // With the two fixture books gone, only the oddly named ones are left, and the run can end
    // with status 0.
    fs::remove(m_books / "sample.azw");
    fs::remove(m_books / "notabook.azw");
    const Result run =
        RunCli("-o " + ShellQuote(m_out.string()) + " " + ShellQuote(m_books.string()));
    EXPECT_EQ(run.status, 0) << run.output;
    // On disk the PDF keeps the book's exact bytes, 0xE9 included. Only the printed text is
    // changed.
    EXPECT_EQ(ListFolder(m_out), "back\\slash.pdf caf\xe9.pdf");
    // Shown with a replacement character for the byte that is not UTF-8.
    EXPECT_TRUE(Contains(run.output, "caf\xef\xbf\xbd.azw")) << run.output;
    // The raw byte must not reach the output, which would no longer be valid UTF-8. The three
    // bytes EF BF BD, the UTF-8 form of U+FFFD, stand in its place.
    EXPECT_FALSE(Contains(run.output, "caf\xe9")) << run.output;
    EXPECT_EQ(ListFolder(m_home.Workspace()), "");
}

} // namespace
