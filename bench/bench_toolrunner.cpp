// The tool runner's cost over running the same command directly: the shell
// started with posix_spawn, its output read and dropped.

#include "benchstats.h"
#include "platform.h"
#include "quilloraeng.h"
#include "textconv.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

class BenchEngine : public QuilloraEng
{
public:
    BenchEngine() { RunState = JobState::Converting; }
    ~BenchEngine() override { StopAndWait(); }
    const wchar_t *GetSourceExtensions() const override { return L""; }
    const wchar_t *GetTargetExtension() const override { return L""; }
    bool ConvertFile(const std::wstring &, const std::wstring &) override { return false; }
    void OnToolOutput(const char *) override {}
};

void RunDirectly(const std::string &command)
{
    int fds[2];
    if (pipe(fds) != 0)
        std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    char shell[] = "/bin/sh";
    char dashC[] = "-c";
    char *argv[] = {shell, dashC, const_cast<char *>(command.c_str()), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, shell, &actions, nullptr, argv, environ) != 0)
        std::abort();
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char buffer[4096];
    while (read(fds[0], buffer, sizeof buffer) > 0) {
    }
    close(fds[0]);
    waitpid(pid, nullptr, 0);
}

void Compare(const char *label, const std::string &arguments, int runs)
{
    const std::string tool = TESTTOOL_PATH;
    const std::string command = "'" + tool + "' " + arguments;
    BenchEngine engine;
    const std::wstring wide = FromUtf8(command).value_or(L"");
    const double runner = MedianMs(runs, [&] { engine.RunTool(wide); });
    const double direct = MedianMs(runs, [&] { RunDirectly(command); });
    std::printf("%-28s runner %8.2f ms   direct %8.2f ms   ratio %.3f\n", label, runner, direct,
                runner / direct);
}

} // namespace

int main()
{
    // A private workspace, and no echo of 8 MiB onto the terminal.
    const auto home = std::filesystem::temp_directory_path() / "tarnwick-bench-toolrunner";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    platform::SetStdoutEcho(false);
    platform::SetDebugSink([](std::string_view) {});

    std::printf("median of repeated runs (tool: %s)\n", TESTTOOL_PATH);
    Compare("tool that ends at once", "exit 0", 41);
    Compare("tool that writes 8 MiB", "write 8388608", 15);
    std::filesystem::remove_all(home);
}
