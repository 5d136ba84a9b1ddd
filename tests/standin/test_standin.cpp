#include "azwpdfeng.h"
#include "coptions.h"
#include "pathrules.h"
#include "platform.h"
#include "runclaim.h"
#include "testsupport.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// A null value removes the variable. On Windows an empty string does that, since _putenv_s deletes
// a variable set to "".
void SetEnv(const char *name, const char *value)
{
#ifdef _WIN32
    _putenv_s(name, value ? value : "");
#else
    value ? setenv(name, value, 1) : unsetenv(name);
#endif
}

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

class StandInRecipe : public testing::Test
{
protected:
    // GlobalOptions points into the fixture, so a test can change m_options at any moment before
    // Convert(). The book's text is the one TearDown() compares with and the one the tests look
    // for in the PDF.
    void SetUp() override
    {
        platform::SetStdoutEcho(false);
        platform::SetDebugSink([](std::string_view) {});
        GlobalOptions = &m_options;
        m_book = m_home.Path() / "books" / "novel.azw";
        m_out = m_home.Path() / "out";
        fs::create_directories(m_book.parent_path());
        fs::create_directories(m_out);
        std::ofstream(m_book, std::ios::binary) << "It was a dark and stormy night.";
        m_engine.TargetFolder = Wide(m_out);
        m_engine.Callback = &StandInRecipe::OnStatus;
        m_engine.CallbackData = this;
        // The tests read job 0 from here on, so setup stops if the book was not added as expected.
        ASSERT_EQ(m_engine.AddJob(Wide(m_book).c_str()), 0);
    }

    // Runs after each fixture test, failed ones included, and adds two checks to all of them: the
    // source book is unchanged and the workspace is empty. A test that touches either must restore
    // it before it ends. The variables go because they would otherwise steer the next test's
    // tools.
    void TearDown() override
    {
        SetEnv("FAKETOOL_FAIL", nullptr);
        SetEnv("FAKETOOL_REASON", nullptr);
        SetEnv("FAKETOOL_SLEEP", nullptr);
        SetEnv("FAKETOOL_PDF_BYTES", nullptr);
        GlobalOptions = nullptr;
        platform::SetDebugSink(nullptr);
        platform::SetStdoutEcho(true);
        EXPECT_EQ(ReadFile(m_book), "It was a dark and stormy night.");
        EXPECT_EQ(ListFolder(m_home.Workspace()), "");
    }

    // Blocks until the worker is done, so the state returned is the final one. Several tests call
    // it repeatedly on the same job, and each call converts the book afresh.
    JobState Convert()
    {
        m_engine.StartConversion();
        m_engine.WaitForWorker();
        return m_engine.GetJob(0).State;
    }

    // Static because the engine takes a plain function; the fixture comes back through
    // CallbackData. The answer 1 to TargetExists matters to the tests that convert onto a
    // novel.pdf already in place; other events get 0.
    static int32_t OnStatus(void *data, int32_t event, int32_t, int32_t value)
    {
        auto *self = static_cast<StandInRecipe *>(data);
        // Notes the progress value each time a job is reported as Processing, so a full run leaves
        // 25, 50, 75, 100. The tests look at the list only after WaitForWorker() has returned.
        if (StatusEvent(event) == StatusEvent::JobStateChanged &&
            JobState(value) == JobState::Processing)
            self->m_steps.push_back(self->m_engine.ProgressValue);
        return StatusEvent(event) == StatusEvent::TargetExists ? 1 : 0;
    }

    // Declared first, so the data folder is in place before the engine is constructed and goes
    // only after the engine is destroyed.
    TempHome m_home;
    COptions m_options;
    AzwPdfEng m_engine;
    fs::path m_book;
    fs::path m_out;
    // Grows over all conversions of a test; one that checks the steps of a repeated run has to
    // clear it first.
    std::vector<int32_t> m_steps;
};

TEST_F(StandInRecipe, ConvertsThroughEveryToolWithJpegCopiesThePageSizeAndItsMargins)
{
    // Differs from the 210 x 297 that arrives when nothing is set, so a match shows that the
    // setting itself reached the renderer.
    m_options.PageWidth = PaperLength::FromMillimetres(148);
    m_options.PageHeight = PaperLength::FromMillimetres(210);
    EXPECT_EQ(Convert(), JobState::Finished);
    // 100 marks a run that went through: a missing source ends at 25, a stop during the first tool
    // at 50, a failed tool or an unwritable target at 75.
    EXPECT_EQ(m_steps, (std::vector<int32_t>{25, 50, 75, 100}));
    EXPECT_EQ(m_engine.GetJob(0).Reason, FailReason::None);

    const std::string pdf = ReadFile(m_out / "novel.pdf");
    // The renderer may read the run's own folder, named as the run is.
    const std::string workspace = fs::path(WorkspaceFolder()).string();
    // The workspace path goes into the pattern literally, so its special characters are escaped
    // first: "a.b" becomes "a\.b". The run's number varies, and the quotes and the kind of slash
    // may differ by platform, so the pattern leaves those open.
    const std::regex options(
        "options: --page-width 148 --page-height 210 --margin-top 11 --margin-bottom 15 "
        "--margin-left 11 --margin-right 11 --disable-javascript --allow '?" +
        std::regex_replace(workspace, std::regex(R"([\\.^$|()\[\]{}*+?])"), R"(\$&)") +
        R"([\\/]tmpmobi-?[0-9]+'?\n)");
    EXPECT_TRUE(std::regex_search(pdf, options)) << pdf;
    // The finishing step got the renderer's PDF, mobi2html's notes and the footer's room.
    EXPECT_TRUE(pdf.starts_with("%PDF-finished with: --notes ")) << pdf;
    EXPECT_TRUE(Contains(pdf, ".notes --margin-bottom 15\nnotes: there\n%PDF-fake\n")) << pdf;
    EXPECT_TRUE(Contains(pdf, "It was a dark and stormy night."));
    EXPECT_TRUE(Contains(pdf, "src=\"images/__pic.jpg\""));
    // The line break straight after "missing: " is what shows that the list is empty.
    EXPECT_TRUE(Contains(pdf, "missing: \n")) << "the JPEG copy was there for the renderer";
    EXPECT_TRUE(Contains(pdf, "stale folder: no"));
}

// Either renderer gets the same page options; the automatic choice is wkhtmltopdf where it is
// there, as it is in this core/. The Chromium renderer finishes its PDF itself, with the notes.
TEST_F(StandInRecipe, TheChosenRendererMakesThePdfWithTheSameOptions)
{
    const std::pair<RendererChoice, const char *> cases[] = {
        {RendererChoice::Automatic, "wkhtmltopdf"},
        {RendererChoice::Wkhtmltopdf, "wkhtmltopdf"},
        {RendererChoice::Chromium, "html2pdf"},
    };
    std::string firstOptions;
    for (const auto &[choice, renderer] : cases) {
        SCOPED_TRACE(renderer);
        m_options.Renderer = choice;
        EXPECT_EQ(Convert(), JobState::Finished);
        const std::string pdf = ReadFile(m_out / "novel.pdf");
        EXPECT_TRUE(Contains(pdf, "\nrenderer: " + std::string(renderer) + "\n")) << pdf;
        // Each of the two comparisons below checks both directions: the PDF must have the prefix
        // of its own renderer's route and must not have the other's.
        const bool chromium = std::string_view(renderer) == "html2pdf";
        EXPECT_EQ(pdf.starts_with("%PDF-finished by the renderer\nnotes: there\n"), chromium);
        EXPECT_EQ(pdf.starts_with("%PDF-finished with: --notes "), !chromium);
        const size_t options = pdf.find("options: ");
        // Has to end the test here, because substr() throws when its start is npos.
        ASSERT_NE(options, std::string::npos) << pdf;
        // The run's own folder differs from run to run; what comes before it may not.
        const std::string given = pdf.substr(options, pdf.find("--allow", options) - options);
        EXPECT_TRUE(Contains(given, "--page-width 210 --page-height 297 ")) << given;
        // The first case supplies the text that the later two are compared with.
        if (firstOptions.empty())
            firstOptions = given;
        EXPECT_EQ(given, firstOptions);
    }
}

// The user's profile, and so the workspace, and the book's folder and name in
// scripts beyond ASCII: each tool gets every path whole.
TEST(StandInNames, AWorkspaceAndABookUnderNamesInAnyScriptConvert)
{
    platform::SetStdoutEcho(false);
    platform::SetDebugSink([](std::string_view) {});
    for (const char8_t *text : {u8"Zoë Ørsted", u8"Анна Петрова", u8"山田太郎"}) {
        // A path made from char8_t text is read as UTF-8, whatever the platform's narrow encoding
        // is.
        const fs::path name(text);
        SCOPED_TRACE(reinterpret_cast<const char *>(text));
        TempHome home(name);
        // Makes sure that the workspace really lies under the unusual name; otherwise the
        // conversion would prove nothing about it.
        ASSERT_EQ(WorkspaceFolder(), Wide(home.DataFolder() / "Quillora"));
        const fs::path books = home.Path() / name / "books";
        const fs::path out = home.Path() / name / "out";
        fs::create_directories(books);
        fs::create_directories(out);
        fs::path book = books / name;
        // Appends to the file name itself, where / would start a new path component.
        book += ".azw";
        std::ofstream(book, std::ios::binary) << "It was a dark and stormy night.";

        COptions options;
        GlobalOptions = &options;
        {
            // The inner scope destroys the engine before GlobalOptions is reset and before the
            // options it points to go.
            AzwPdfEng engine;
            engine.TargetFolder = Wide(out);
            ASSERT_EQ(engine.AddJob(Wide(book).c_str()), 0);
            engine.StartConversion();
            engine.WaitForWorker();
            EXPECT_EQ(engine.GetJob(0).State, JobState::Finished);
            EXPECT_EQ(engine.GetJob(0).Reason, FailReason::None);
        }
        GlobalOptions = nullptr;
        fs::path pdf = out / name;
        pdf += ".pdf";
        EXPECT_TRUE(Contains(ReadFile(pdf), "It was a dark and stormy night.")) << ListFolder(out);
        EXPECT_EQ(ListFolder(home.Workspace()), "");
    }
    platform::SetDebugSink(nullptr);
    platform::SetStdoutEcho(true);
}

// The other run claims its name with the tmpmobi prefix that the engine's own runs carry, so both
// sets of files lie in the workspace together. Neither the other book's picture nor its .mobi may
// be used, changed or removed.
TEST_F(StandInRecipe, AnotherRunsFilesNeitherGetInNorGo)
{
    {
        // Another program's run, converting at the same time under its own name.
        const RunClaim other(L"tmpmobi");
        const fs::path folder = fs::path(other.Path());
        fs::create_directories(folder / "images");
        std::ofstream(folder / "images" / "pic.gif") << "the other book's picture";
        std::ofstream(fs::path(other.Path() + L".mobi")) << "the other book";
        EXPECT_EQ(Convert(), JobState::Finished);
        EXPECT_TRUE(Contains(ReadFile(m_out / "novel.pdf"), "stale folder: no"));
        EXPECT_EQ(ReadFile(folder / "images" / "pic.gif"), "the other book's picture");
        EXPECT_EQ(ReadFile(fs::path(other.Path() + L".mobi")), "the other book");
        // Removed by hand, since TearDown() expects an empty workspace.
        fs::remove_all(folder);
        fs::remove(fs::path(other.Path() + L".mobi"));
    }
}

TEST_F(StandInRecipe, AToolThatFailsFailsTheJobWithItsReasonAndLeavesTheTargetAlone)
{
    const struct
    {
        const char *tool;
        const char *reason; // the tool's reason line, if any
        // A reason the engine has no case for, such as "something-new", is expected to end as
        // ConversionFailed, just like a tool that gives no reason.
        FailReason expected;
    } cases[] = {
        {"mobi2html", "encrypted", FailReason::Encrypted},
        {"mobi2html", "not-a-book", FailReason::NotABook},
        {"mobi2html", "damaged", FailReason::Damaged},
        {"mobi2html", "print-replica", FailReason::PrintReplica},
        {"mobi2html", "kfx", FailReason::Kfx},
        {"mobi2html", "something-new", FailReason::ConversionFailed},
        {"mobi2html", nullptr, FailReason::ConversionFailed},
        {"wkhtmltopdf", nullptr, FailReason::ConversionFailed},
        {"pdffinish", "cannot-write", FailReason::WorkspaceNotWritable},
        {"pdffinish", "no-room", FailReason::WorkspaceFull},
        {"mobi2html", "too-large", FailReason::TooLarge},
        {"pdffinish", nullptr, FailReason::ConversionFailed},
        {"html2pdf", "renderer-sandbox", FailReason::RendererSandbox},
        {"html2pdf", nullptr, FailReason::ConversionFailed},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(std::string(test.tool) + " " + (test.reason ? test.reason : "-"));
        // html2pdf runs only when Chromium is chosen, so its cases would not reach the failing
        // tool under the automatic choice.
        m_options.Renderer = std::string_view(test.tool) == "html2pdf" ? RendererChoice::Chromium
                                                                       : RendererChoice::Automatic;
        std::ofstream(m_out / "novel.pdf") << "the user's own PDF";
        // Without this the second case would see 25, 50, 75 twice over.
        m_steps.clear();
        SetEnv("FAKETOOL_FAIL", test.tool);
        // A null reason clears the variable, so the previous case's reason does not carry over.
        SetEnv("FAKETOOL_REASON", test.reason);
        EXPECT_EQ(Convert(), JobState::Failed);
        EXPECT_EQ(m_engine.GetJob(0).Reason, test.expected);
        EXPECT_EQ(m_steps, (std::vector<int32_t>{25, 50, 75}));
        EXPECT_EQ(ReadFile(m_out / "novel.pdf"), "the user's own PDF");
        EXPECT_EQ(ListFolder(m_home.Workspace()), "");
    }
}

// Only what running out of memory looks like makes a book too large: an allocation that
// failed, or the system ending the tool; a crash is a failed conversion.
TEST_F(StandInRecipe, AToolThatRunsOutOfMemoryFailsTheBookAsTooLargeAndACrashDoesNot)
{
    const struct
    {
        const char *tool;
        // Either "memory" or a signal's number as text, so SIGKILL is passed as "9". It is a
        // std::string because it has to own what to_string() returns.
        std::string by;
        FailReason expected;
    } cases[] = {
        {"wkhtmltopdf", "memory", FailReason::TooLarge},
        {"pdffinish", "memory", FailReason::TooLarge},
#ifndef _WIN32 // the script passes a tool's end by a signal on; there is none on Windows
        {"wkhtmltopdf", std::to_string(SIGKILL), FailReason::TooLarge},
        {"wkhtmltopdf", std::to_string(SIGSEGV), FailReason::ConversionFailed},
        {"mobi2html", std::to_string(SIGABRT), FailReason::ConversionFailed},
        {"pdffinish", std::to_string(SIGBUS), FailReason::ConversionFailed},
#endif
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(std::string(test.tool) + " " + test.by);
        std::ofstream(m_out / "novel.pdf") << "the user's own PDF";
        SetEnv("FAKETOOL_END", test.tool);
        SetEnv("FAKETOOL_END_BY", test.by.c_str());
        EXPECT_EQ(Convert(), JobState::Failed);
        // Cleared here because TearDown() does not reset this variable.
        SetEnv("FAKETOOL_END", nullptr);
        EXPECT_EQ(m_engine.GetJob(0).Reason, test.expected);
        EXPECT_EQ(ReadFile(m_out / "novel.pdf"), "the user's own PDF");
        EXPECT_EQ(ListFolder(m_home.Workspace()), "");
    }
}

TEST_F(StandInRecipe, ASourceThatCannotBeCopiedFailsAfterOneStep)
{
    fs::remove(m_book);
    EXPECT_EQ(Convert(), JobState::Failed);
    EXPECT_EQ(m_engine.GetJob(0).Reason, FailReason::SourceUnreadable);
    EXPECT_EQ(m_steps, (std::vector<int32_t>{25}));
    // Put back for TearDown(), which reads the book again.
    std::ofstream(m_book, std::ios::binary) << "It was a dark and stormy night.";
}

TEST_F(StandInRecipe, ATargetThatCannotBeWrittenFailsTheJob)
{
    m_engine.TargetFolder = Wide(m_home.Path() / "no such folder");
    EXPECT_EQ(Convert(), JobState::Failed);
    EXPECT_EQ(m_engine.GetJob(0).Reason, FailReason::TargetNotWritable);
    EXPECT_EQ(m_steps, (std::vector<int32_t>{25, 50, 75}));
}

TEST_F(StandInRecipe, AnOldTargetStaysWholeWhenTheNewOneCannotBeWritten)
{
    const fs::path target = m_out / "novel.pdf";
    struct Case
    {
        const char *name;
        // Each case must undo its own limit: the next one writes the target afresh, and the last
        // conversion has to succeed.
        std::function<void(bool)> limit; // on before the run, off after it
        FailReason reason;
        const char *detail; // the system's words, as far as they are the same everywhere
    };
    std::vector<Case> cases;
#ifndef _WIN32
    // The superuser writes over any file: for it nothing is read-only.
    if (geteuid() != 0)
#endif
        cases.push_back({"read-only target",
                         [&](bool on) {
                             fs::permissions(target, fs::perms::owner_write,
                                             on ? fs::perm_options::remove : fs::perm_options::add);
                         },
                         FailReason::TargetNotWritable, ""});
#ifndef _WIN32
    // A disk that fills up: the engine may write no file larger than this.
    cases.push_back({"full disk",
                     [](bool on) {
                         rlimit size{};
                         // Reads the present limits first, so that only the soft one changes. An
                         // unprivileged process may raise that again as far as the hard limit, but
                         // could not raise a lowered hard limit.
                         getrlimit(RLIMIT_FSIZE, &size);
                         size.rlim_cur = on ? 256 * 1024 : size.rlim_max;
                         setrlimit(RLIMIT_FSIZE, &size);
                     },
                     FailReason::TargetDiskFull, "File too large"});
    // Beyond the limit a write fails, rather than the program.
    signal(SIGXFSZ, SIG_IGN);
#endif
    // Makes the PDF 1048576 bytes, four times the 262144 that the full-disk case allows, so the
    // write fails partway.
    SetEnv("FAKETOOL_PDF_BYTES", "1048576");
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        std::ofstream(target, std::ios::binary) << "%PDF-1.4 the user's own";
        each.limit(true);
        // The state is kept until the limit is off again, so the checks below run under normal
        // conditions.
        const JobState state = Convert();
        each.limit(false);
        EXPECT_EQ(state, JobState::Failed);
        // Compared inside EXPECT_TRUE so that a failure prints the file's size and not up to a
        // megabyte of content.
        EXPECT_TRUE(ReadFile(target) == "%PDF-1.4 the user's own") << fs::file_size(target);
        // The target is alone in its folder, so a failed write leaves no partial file beside it.
        EXPECT_EQ(ListFolder(m_out), "novel.pdf");
        // Why, for whoever tells the user.
        const JobItem job = m_engine.GetJob(0);
        EXPECT_EQ(job.Reason, each.reason);
        EXPECT_FALSE(job.ReasonDetail.empty());
        EXPECT_NE(job.ReasonDetail.find(Wide(each.detail)), std::wstring::npos);
    }
    // Without the limits the same conversion goes through.
    EXPECT_EQ(Convert(), JobState::Finished);
    EXPECT_GE(fs::file_size(target), 1048576u);
    EXPECT_EQ(ListFolder(m_out), "novel.pdf");
}

TEST_F(StandInRecipe, AStopEndsTheToolAtOnceAndTheJobStoppedWithoutTheSecond)
{
    const fs::path pids = m_home.Path() / "pids";
    SetEnv("FAKETOOL_PIDS", pids.string().c_str());
    SetEnv("FAKETOOL_HANG", "mobi2html");
    // Convert() blocks this thread, so the stop has to come from another. It waits for a process
    // id in the file, which shows that the tool has started, and so the stop lands during the
    // first tool and not before it.
    std::thread stopper([&] {
        // Once the tool runs, however long it means to take.
        while (ReadPids(pids).empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m_engine.RequestStop();
    });
    EXPECT_EQ(Convert(), JobState::Stopped);
    EXPECT_EQ(m_engine.GetJob(0).Reason, FailReason::None) << "a stop is no failure";
    stopper.join();
    // No 75 here, unlike a run whose tool fails.
    EXPECT_EQ(m_steps, (std::vector<int32_t>{25, 50}));
    EXPECT_FALSE(fs::exists(m_out / "novel.pdf"));
    // Only the first tool ever ran, and it is gone (awaited: it ends a moment
    // after the runner has let it go), so nothing writes into the run's files.
    const std::vector<int> started = ReadPids(pids);
    // Guards started[0] below as well as checking that no second tool was started.
    ASSERT_EQ(started.size(), 1u);
    AwaitProcessEnd(started[0]);
    SetEnv("FAKETOOL_PIDS", nullptr);
    SetEnv("FAKETOOL_HANG", nullptr);
}

} // namespace
