#include "pathrules.h"
#include "platform.h"
#include "quilloraeng.h"
#include "runclaim.h"
#include "testsupport.h"
#include "textconv.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <algorithm>
#include <vector>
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
#ifdef _WIN32
        Texts.emplace_back(text, length);
#endif
    }

    int Pieces = 0;
    size_t Longest = 0;
    std::string Output;
#ifdef _WIN32
    std::vector<std::string> Texts; // each piece, apart from cmd.exe's echo
#endif
};

std::wstring TestToolPath()
{
#ifdef _WIN32
    // Under Wine the build's path is a Unix one; the tool is started through
    // cmd.exe, which needs the DOS form (Z:\ maps the Unix root by default).
    const std::string unixPath = TESTTOOL_PATH;
    if (unixPath.rfind('/', 0) == 0) {
        using ToDos = wchar_t *(CDECL *)(const char *);
        const auto toDos = reinterpret_cast<ToDos>(reinterpret_cast<void (*)()>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
        if (wchar_t *dos = toDos ? toDos(unixPath.c_str()) : nullptr) {
            std::wstring path = dos;
            HeapFree(GetProcessHeap(), 0, dos);
            return path;
        }
        return L"Z:" + fs::path(unixPath).make_preferred().wstring();
    }
    return fs::path(unixPath).make_preferred().wstring();
#else
    return Wide(fs::path(TESTTOOL_PATH));
#endif
}

std::wstring ToolCommand(const std::wstring &arguments)
{
    return platform::QuoteArgument(TestToolPath()) + L" " + arguments;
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
    const RunClaim claim(L"quillora");
    const std::wstring path = m_engine.WriteBatchFile(L"C", claim);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(FolderOfPath(path), WorkspaceFolder());
    EXPECT_EQ(NameOfPath(path).rfind(L"quillora", 0), 0u);
    const std::string bytes = platform::ReadWholeFile(path).value_or("");
#ifdef _WIN32
    // The command and the script's path come in cmd.exe's environment.
    const std::string expected = "chcp " + std::to_string(GetACP()) +
                                 "\r\n\r\n%TARNWICK_COMMAND%\r\n\r\ndel \"%TARNWICK_SCRIPT%\"";
    EXPECT_EQ(path.substr(path.size() - 4), L".bat");
#else
    const std::string expected =
        "export LC_ALL=C.UTF-8\n\nC\n\nstatus=$?; rm -f -- '" + ToUtf8(path) + "'; exit $status";
    EXPECT_EQ(path.substr(path.size() - 3), L".sh");
#endif
    EXPECT_EQ(bytes, expected);
    platform::RemoveFile(path);
}

// On Windows the command reaches cmd.exe in its environment, not in the
// script (StandInNames runs paths in three scripts through it).
#ifndef _WIN32
TEST_F(ToolRunner, CommandTextIsWrittenAsUtf8)
{
    const RunClaim claim(L"quillora");
    const std::wstring path = m_engine.WriteBatchFile(L"echo \u00e9\u4e2d", claim);
    EXPECT_NE(platform::ReadWholeFile(path).value_or("").find("echo \xc3\xa9\xe4\xb8\xad"),
              std::string::npos);
    platform::RemoveFile(path);
}
#endif

// How fast a tool's end is seen is bench_toolrunner's to measure.
TEST_F(ToolRunner, AToolThatEndsAtOnceReturnsWhateverItsExitCode)
{
    for (const int status : {0, 3}) {
        EXPECT_TRUE(m_engine.RunTool(ToolCommand(L"exit " + std::to_wstring(status))));
#ifndef _WIN32
        // The script passes the tool's status on, for the recipe to judge.
        EXPECT_EQ(m_engine.LastExitCode, status);
#endif
    }
#ifdef _WIN32
    // cmd.exe echoes every line of the script, so output comes even from a
    // silent tool; it must all be passed on although the tool had ended.
    EXPECT_NE(m_engine.Output.find("exit 3"), std::string::npos);
#else
    EXPECT_EQ(m_engine.Pieces, 0);
    // A tool that a signal ended, as the shell tells it.
    EXPECT_TRUE(m_engine.RunTool(L"kill -s KILL $$"));
    EXPECT_EQ(m_engine.LastExitCode, 128 + 9);
#endif
}

TEST_F(ToolRunner, AStopRequestEndsTheWaitWithoutWaitingForTheTool)
{
#ifdef _WIN32
    // Short enough that the tool is gone before the test ends (see below).
    constexpr std::chrono::milliseconds kToolSleep{3000};
#else
    constexpr std::chrono::milliseconds kToolSleep{30000};
#endif
    std::atomic<bool> returned{false};
    std::thread stopper([&] {
        // Once the tool's script is there, the tool is on its way.
        while (!returned && ListFolder(m_home.Workspace()).empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_engine.RunState = JobState::Stopping;
    });
    const auto start = Clock::now();
    EXPECT_FALSE(m_engine.RunTool(ToolCommand(L"sleep " + std::to_wstring(kToolSleep.count()))));
    const auto took = Clock::now() - start;
    returned = true;
    stopper.join();
    // Only a runner that waited for the tool takes as long as the tool; any
    // load on the machine leaves a stopped run far below that.
    EXPECT_LT(took, kToolSleep);
#ifdef _WIN32
    // Wine's cmd.exe keeps its script open while it runs, so the runner's own
    // delete fails there; the script's last line removes it once the tool ends.
    for (int i = 0; i < 100 && !ListFolder(m_home.Workspace()).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
#endif
}

TEST_F(ToolRunner, AToolThatReadsItsInputFindsItsEndAtOnce)
{
    // With the input's write end left open the tool would wait for ever.
    EXPECT_TRUE(m_engine.RunTool(ToolCommand(L"read 0")));
    EXPECT_NE(m_engine.Output.find("read 0"), std::string::npos);
}

TEST_F(ToolRunner, OutputArrivesInNulTerminatedPiecesOfAtMost4096Bytes)
{
    constexpr size_t kBytes = 8u << 20;
    EXPECT_TRUE(m_engine.RunTool(ToolCommand(L"write " + std::to_wstring(kBytes))));
#ifdef _WIN32
    // cmd.exe echoes the command around the tool's output: the tool's bytes
    // must all be there, in one run.
    const std::string line = std::string(63, 'x') + "\n";
    std::string expected;
    expected.reserve(kBytes);
    for (size_t i = 0; i < kBytes / 64; ++i)
        expected += line;
    EXPECT_NE(m_engine.Output.find(expected), std::string::npos);
#else
    EXPECT_EQ(m_engine.Output.size(), kBytes);
#endif
    EXPECT_LE(m_engine.Longest, 4096u);
    EXPECT_GE(m_engine.Pieces, int(kBytes / 4096));
}

TEST_F(ToolRunner, OutputOfALongerRunIsPassedOnAsItComes)
{
    EXPECT_TRUE(m_engine.RunTool(ToolCommand(L"drip 4 300 tick.")));
#ifdef _WIN32
    // Between the lines that cmd.exe echoes, the tool's text arrives whole
    // and in more than one piece.
    EXPECT_NE(m_engine.Output.find("tick.tick.tick.tick."), std::string::npos);
    const auto ticking =
        std::count_if(m_engine.Texts.begin(), m_engine.Texts.end(), [](const std::string &piece) {
            return piece.find("tick.") != std::string::npos;
        });
    EXPECT_GE(ticking, 2);
#else
    EXPECT_EQ(m_engine.Output, "tick.tick.tick.tick.");
    EXPECT_GE(m_engine.Pieces, 2);
#endif
}

TEST_F(ToolRunner, AScriptThatCannotBeWrittenFailsTheRun)
{
    // The workspace cannot be made where a file stands in the way.
    std::ofstream(m_home.Workspace()) << "in the way";
    EXPECT_EQ(m_engine.WriteBatchFile(L"C", RunClaim(L"quillora")), L"");
    EXPECT_FALSE(m_engine.RunTool(ToolCommand(L"exit 0")));
    EXPECT_FALSE(m_engine.LastScriptWritten);
    EXPECT_EQ(g_debugLines, "CreateProcess\n");
    fs::remove(m_home.Workspace());
}

#if !defined(_WIN32) && !defined(TARNWICK_SANITIZED)
// Every tool runs under the memory limit, and so does whatever it starts (a build with a
// sanitizer sets none).
TEST_F(ToolRunner, AToolRunsUnderTheMemoryLimit)
{
    EXPECT_TRUE(m_engine.RunTool(L"sh -c 'ulimit -d'"));
    EXPECT_EQ(m_engine.Output, std::to_string(platform::kToolMemoryLimit / 1024) + "\n");
    // An allocation beyond it fails.
    m_engine.Output.clear();
    EXPECT_TRUE(m_engine.RunTool(L"dd if=/dev/zero of=/dev/null bs=3G count=1"));
    EXPECT_NE(m_engine.LastExitCode, 0);
}
#endif

// cmd.exe takes the arguments as the recipe quotes them: a POSIX shell's case.
#ifndef _WIN32
TEST_F(ToolRunner, ArgumentsReachTheToolLiterally)
{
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
}
#endif

} // namespace
