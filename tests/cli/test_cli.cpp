#include "testsupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const fs::path kData = TEST_DATA_DIR;

struct Result
{
    int status = -1;
    std::string output; // standard output and error together
};

// Runs a shell script and keeps its last command's exit status.
Result RunShell(const std::string &script)
{
    Result result;
    result.output = CommandOutput("{ " + script + "; } 2>&1; echo \"[exit $?]\"");
    const size_t mark = result.output.rfind("[exit ");
    if (mark != std::string::npos) {
        result.status = std::stoi(result.output.substr(mark + 6));
        result.output.resize(mark);
    }
    return result;
}

Result RunCli(const std::string &arguments)
{
    return RunShell(ShellQuote(CLI_PATH) + " " + arguments);
}

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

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

    const Result bad = RunCli("--page-width 0 x.azw");
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(Contains(bad.output, "--page-width wants whole millimetres"));
    EXPECT_TRUE(Contains(bad.output, "Try 'tarnwick-cli --help'"));

    const Result noFolder = RunCli("-o " + ShellQuote((m_home.Path() / "nowhere").string()) + " " +
                                   ShellQuote((m_books / "sample.azw").string()));
    EXPECT_EQ(noFolder.status, 2);
    EXPECT_TRUE(Contains(noFolder.output, "the output folder doesn't exist"));
}

TEST_F(Cli, ConvertsAFolderIntoTheOutputFolderAndReportsEachBook)
{
    std::ofstream(m_books / "notes.txt") << "not a book and not an .azw name";
    const Result run =
        RunCli("-o " + ShellQuote(m_out.string()) + " " + ShellQuote(m_books.string()));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "converted: " + (m_books / "sample.azw").string() + " -> " +
                                         (m_out / "sample.pdf").string()))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "failed: " + (m_books / "notabook.azw").string()));
    EXPECT_TRUE(Contains(run.output, "1 of 2 books converted"));
    EXPECT_TRUE(fs::exists(m_out / "sample.pdf"));
    EXPECT_FALSE(fs::exists(m_out / "notabook.pdf"));
    EXPECT_FALSE(Contains(run.output, "notes.txt"));
}

TEST_F(Cli, AnExistingPdfIsSkippedUnlessOverwriteIsGiven)
{
    const std::string book = ShellQuote((m_books / "sample.azw").string());
    std::ofstream(m_books / "sample.pdf") << "keep me";

    const Result skipped = RunCli(book);
    EXPECT_EQ(skipped.status, 1);
    EXPECT_TRUE(Contains(skipped.output, "skipped: "));
    EXPECT_TRUE(Contains(skipped.output, "0 of 1 book converted"));
    std::ifstream kept(m_books / "sample.pdf");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");

    const Result replaced = RunCli("--overwrite --beside-source " + book);
    EXPECT_EQ(replaced.status, 0) << replaced.output;
    EXPECT_TRUE(Contains(replaced.output, "1 of 1 book converted"));
    EXPECT_GT(fs::file_size(m_books / "sample.pdf"), 1000u);
}

TEST_F(Cli, AFileThatIsNoAzwBookIsRefused)
{
    std::ofstream(m_books / "story.mobi") << "x";
    const Result run = RunCli(ShellQuote((m_books / "story.mobi").string()) + " " +
                              ShellQuote((m_books / "missing.azw").string()));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.output, "not an AZW book: "));
    EXPECT_TRUE(Contains(run.output, "no such file or folder: "));
    EXPECT_TRUE(Contains(run.output, "0 of 2 books converted"));
}

} // namespace
