#include "azwpdfeng.h"
#include "coptions.h"
#include "pathrules.h"
#include "platform.h"
#include "testsupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

void SetEnv(const char *name, const char *value)
{
#ifdef _WIN32
    _putenv_s(name, value ? value : "");
#else
    value ? setenv(name, value, 1) : unsetenv(name);
#endif
}

std::string Read(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

class StandInRecipe : public testing::Test
{
protected:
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
        ASSERT_EQ(m_engine.AddJob(Wide(m_book).c_str()), 0);
    }

    void TearDown() override
    {
        SetEnv("FAKETOOL_FAIL", nullptr);
        SetEnv("FAKETOOL_REASON", nullptr);
        SetEnv("FAKETOOL_SLEEP", nullptr);
        GlobalOptions = nullptr;
        platform::SetDebugSink(nullptr);
        platform::SetStdoutEcho(true);
        EXPECT_EQ(Read(m_book), "It was a dark and stormy night.");
        EXPECT_EQ(ListFolder(m_home.Workspace()), "");
    }

    JobState Convert()
    {
        m_engine.StartConversion();
        m_engine.WaitForWorker();
        return m_engine.GetJob(0).State;
    }

    static int32_t OnStatus(void *data, int32_t event, int32_t, int32_t value)
    {
        auto *self = static_cast<StandInRecipe *>(data);
        if (StatusEvent(event) == StatusEvent::JobStateChanged &&
            JobState(value) == JobState::Processing)
            self->m_steps.push_back(self->m_engine.ProgressValue);
        return StatusEvent(event) == StatusEvent::TargetExists ? 1 : 0;
    }

    TempHome m_home;
    COptions m_options;
    AzwPdfEng m_engine;
    fs::path m_book;
    fs::path m_out;
    std::vector<int32_t> m_steps;
};

TEST_F(StandInRecipe, ConvertsThroughEveryToolWithJpegCopiesThePageSizeAndItsMargins)
{
    m_options.PageWidth = 148;
    m_options.PageHeight = 210;
    EXPECT_EQ(Convert(), JobState::Finished);
    EXPECT_EQ(m_steps, (std::vector<int32_t>{25, 50, 75, 100}));
    EXPECT_EQ(m_engine.GetJob(0).Reason, FailReason::None);

    const std::string pdf = Read(m_out / "novel.pdf");
    const std::wstring htmlFolder = WorkspaceFolder() + platform::kSeparator + L"html";
    EXPECT_TRUE(Contains(pdf, "options: --page-width 148 --page-height 210 --margin-top 11 "
                              "--margin-bottom 15 --margin-left 11 --margin-right 11 "
                              "--disable-javascript --allow " +
                                  fs::path(htmlFolder).string() + "\n"))
        << pdf;
    // The finishing step got the renderer's PDF, mobi2html's notes and the footer's room.
    EXPECT_TRUE(pdf.starts_with("finished with: --notes ")) << pdf;
    EXPECT_TRUE(Contains(pdf, ".notes --margin-bottom 15\nnotes: there\n%PDF-fake\n")) << pdf;
    EXPECT_TRUE(Contains(pdf, "It was a dark and stormy night."));
    EXPECT_TRUE(Contains(pdf, "src=\"images/__pic.jpg\""));
    EXPECT_TRUE(Contains(pdf, "missing: \n")) << "the JPEG copy was there for the renderer";
    EXPECT_TRUE(Contains(pdf, "stale folder: no"));
}

TEST_F(StandInRecipe, ALeftoverHtmlFolderIsRemovedBeforeTheBookIsUnpacked)
{
    const fs::path stale = fs::path(WorkspaceFolder()) / "html";
    fs::create_directories(stale);
    std::ofstream(stale / "old.html") << "from an interrupted run";
    EXPECT_EQ(Convert(), JobState::Finished);
    EXPECT_TRUE(Contains(Read(m_out / "novel.pdf"), "stale folder: no"));
}

TEST_F(StandInRecipe, AToolThatFailsFailsTheJobWithItsReasonAndLeavesTheTargetAlone)
{
    const struct
    {
        const char *tool;
        const char *reason; // the tool's reason line, if any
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
        {"pdffinish", nullptr, FailReason::ConversionFailed},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(std::string(test.tool) + " " + (test.reason ? test.reason : "-"));
        std::ofstream(m_out / "novel.pdf") << "the user's own PDF";
        m_steps.clear();
        SetEnv("FAKETOOL_FAIL", test.tool);
        SetEnv("FAKETOOL_REASON", test.reason);
        EXPECT_EQ(Convert(), JobState::Failed);
        EXPECT_EQ(m_engine.GetJob(0).Reason, test.expected);
        EXPECT_EQ(m_steps, (std::vector<int32_t>{25, 50, 75}));
        EXPECT_EQ(Read(m_out / "novel.pdf"), "the user's own PDF");
        EXPECT_EQ(ListFolder(m_home.Workspace()), "");
    }
}

TEST_F(StandInRecipe, ASourceThatCannotBeCopiedFailsAfterOneStep)
{
    fs::remove(m_book);
    EXPECT_EQ(Convert(), JobState::Failed);
    EXPECT_EQ(m_engine.GetJob(0).Reason, FailReason::SourceUnreadable);
    EXPECT_EQ(m_steps, (std::vector<int32_t>{25}));
    std::ofstream(m_book, std::ios::binary) << "It was a dark and stormy night.";
}

TEST_F(StandInRecipe, ATargetThatCannotBeWrittenFailsTheJob)
{
    m_engine.TargetFolder = Wide(m_home.Path() / "no such folder");
    EXPECT_EQ(Convert(), JobState::Failed);
    EXPECT_EQ(m_engine.GetJob(0).Reason, FailReason::TargetNotWritable);
    EXPECT_EQ(m_steps, (std::vector<int32_t>{25, 50, 75}));
}

TEST_F(StandInRecipe, AStopDuringTheFirstToolEndsTheJobStoppedWithoutTheSecond)
{
    SetEnv("FAKETOOL_SLEEP", "1500");
    std::thread stopper([this] {
        while (m_engine.CurrentJob != 0)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        m_engine.RequestStop();
    });
    EXPECT_EQ(Convert(), JobState::Stopped);
    EXPECT_EQ(m_engine.GetJob(0).Reason, FailReason::None) << "a stop is no failure";
    stopper.join();
    EXPECT_EQ(m_steps, (std::vector<int32_t>{25, 50}));
    EXPECT_FALSE(fs::exists(m_out / "novel.pdf"));
    // The stand-in runs on by itself and, on Windows, its script with it (cmd
    // keeps the script open until it has removed itself); let both finish
    // before the home goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    for (int i = 0; i < 100 && ListFolder(m_home.Workspace()).find("quillora") != std::string::npos;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    fs::remove_all(fs::path(WorkspaceFolder()) / "html");
}

} // namespace
