#include "pathrules.h"
#include "platform.h"
#include "quilloraeng.h"
#include "testsupport.h"
#include "textconv.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

class RunnerEngine : public QuilloraEng
{
public:
    RunnerEngine() { RunState = JobState::Converting; }
    ~RunnerEngine() override { StopAndWait(); }
    const wchar_t *GetSourceExtensions() const override { return L""; }
    const wchar_t *GetTargetExtension() const override { return L"pdf"; }
    bool ConvertFile(const std::wstring &, const std::wstring &) override { return false; }
    void OnToolOutput(const char *text) override
    {
        const size_t length = std::strlen(text);
        ++Pieces;
        Longest = std::max(Longest, length);
        Output.append(text, length);
    }

    int Pieces = 0;
    size_t Longest = 0;
    std::string Output;
};

std::wstring ToolCommand(const std::wstring &arguments)
{
    return platform::QuoteArgument(Wide(fs::path(TESTTOOL_PATH))) + L" " + arguments;
}

std::string g_debugLines;
void CaptureDebug(std::string_view text)
{
    g_debugLines += text;
}

class ToolRunner : public testing::Test
{
protected:
    void SetUp() override
    {
        platform::SetStdoutEcho(false);
        platform::SetDebugSink(&CaptureDebug);
        g_debugLines.clear();
    }
    void TearDown() override
    {
        platform::SetDebugSink(nullptr);
        platform::SetStdoutEcho(true);
        // No script of any run is left behind.
        EXPECT_EQ(ListFolder(m_home.Workspace()), "");
    }

    TempHome m_home;
    RunnerEngine m_engine;
};

TEST_F(ToolRunner, ScriptBytes)
{
    const std::wstring path = m_engine.WriteBatchFile(L"C");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(FolderOfPath(path), WorkspaceFolder());
    EXPECT_EQ(NameOfPath(path).rfind(L"quillora", 0), 0u);
    const std::string bytes = platform::ReadWholeFile(path).value_or("");
#ifdef _WIN32
    const std::string expected =
        "chcp " + std::to_string(GetACP()) + "\r\n\r\nC\r\n\r\ndel \"" + ToUtf8(path) + "\"";
    EXPECT_EQ(path.substr(path.size() - 4), L".bat");
#else
    const std::string expected = "export LC_ALL=C.UTF-8\n\nC\n\nrm -f -- '" + ToUtf8(path) + "'";
    EXPECT_EQ(path.substr(path.size() - 3), L".sh");
#endif
    EXPECT_EQ(bytes, expected);
    platform::RemoveFile(path);
}

TEST_F(ToolRunner, CommandTextIsWrittenAsUtf8)
{
    const std::wstring path = m_engine.WriteBatchFile(L"echo \u00e9\u4e2d");
    EXPECT_NE(platform::ReadWholeFile(path).value_or("").find("echo \xc3\xa9\xe4\xb8\xad"),
              std::string::npos);
    platform::RemoveFile(path);
}

TEST_F(ToolRunner, AToolThatEndsAtOnceReturnsAtOnceWhateverItsExitCode)
{
    for (const wchar_t *status : {L"0", L"3"}) {
        const auto start = Clock::now();
        EXPECT_TRUE(m_engine.RunTool(ToolCommand(std::wstring(L"exit ") + status)));
#ifndef _WIN32
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));
#endif
    }
    EXPECT_EQ(m_engine.Pieces, 0);
}

TEST_F(ToolRunner, AStopRequestEndsTheWaitWithoutWaitingForTheTool)
{
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        m_engine.RunState = JobState::Stopping;
    });
    const auto start = Clock::now();
    EXPECT_FALSE(m_engine.RunTool(ToolCommand(L"sleep 30000")));
    const auto took = Clock::now() - start;
    stopper.join();
    EXPECT_LT(took, std::chrono::milliseconds(300 + 600));
}

TEST_F(ToolRunner, OutputArrivesInNulTerminatedPiecesOfAtMost4096Bytes)
{
    constexpr size_t kBytes = 8u << 20;
    EXPECT_TRUE(m_engine.RunTool(ToolCommand(L"write " + std::to_wstring(kBytes))));
    EXPECT_EQ(m_engine.Output.size(), kBytes);
    EXPECT_LE(m_engine.Longest, 4096u);
    EXPECT_GE(m_engine.Pieces, int(kBytes / 4096));
}

TEST_F(ToolRunner, OutputOfALongerRunIsPassedOnAsItComes)
{
    EXPECT_TRUE(m_engine.RunTool(ToolCommand(L"drip 4 300 tick.")));
    EXPECT_EQ(m_engine.Output, "tick.tick.tick.tick.");
    EXPECT_GE(m_engine.Pieces, 2);
}

TEST_F(ToolRunner, AScriptThatCannotBeWrittenFailsTheRun)
{
#ifdef _WIN32
    GTEST_SKIP() << "the workspace lies in the real application data folder here";
#else
    // The workspace cannot be made where a file stands in the way.
    std::ofstream(m_home.Path() / "data") << "in the way";
    EXPECT_EQ(m_engine.WriteBatchFile(L"C"), L"");
    EXPECT_FALSE(m_engine.RunTool(ToolCommand(L"exit 0")));
    EXPECT_EQ(g_debugLines, "CreateProcess\n");
    fs::remove(m_home.Path() / "data");
#endif
}

TEST_F(ToolRunner, ArgumentsReachTheToolLiterally)
{
#ifdef _WIN32
    GTEST_SKIP() << "cmd.exe takes the arguments as the recipe quotes them";
#else
    // Quoting keeps shell syntax in a path from doing anything.
    const fs::path odd = m_home.Path() / "it's $HOME `x` \"q\"";
    fs::create_directories(odd);
    const fs::path copy = odd / "copied.txt";
    std::ofstream(m_home.Path() / "source.txt") << "content";
    const std::wstring command = L"cp " +
                                 platform::QuoteArgument(Wide(m_home.Path() / "source.txt")) +
                                 L" " + platform::QuoteArgument(Wide(copy));
    EXPECT_TRUE(m_engine.RunTool(command));
    EXPECT_TRUE(fs::exists(copy));
#endif
}

} // namespace
