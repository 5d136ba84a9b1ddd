// The tool runner's cost over running the same command directly: the shell
// started with posix_spawn, its output read and dropped.

#include "benchstats.h"
#include "platform.h"
#include "quilloraeng.h"
#include "runclaim.h"
#include "textconv.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// Starts argv with posix_spawn, reads its output into nothing and waits.
void RunDirectly(std::vector<std::string> args)
{
    int fds[2];
    if (pipe(fds) != 0)
        std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        std::abort();
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char buffer[4096];
    while (read(fds[0], buffer, sizeof buffer) > 0) {
    }
    close(fds[0]);
    waitpid(pid, nullptr, 0);
}

struct Figures
{
    double runner;
    double shell;
    double script;
};

// The runner; the shell running the command; the shell running the very
// script the runner writes (the same processes, without the runner).
Figures Measure(const char *label, const std::string &arguments, int runs)
{
    const std::string command = "'" + std::string(TESTTOOL_PATH) + "' " + arguments;
    BenchEngine engine;
    const std::wstring wide = FromUtf8(command).value_or(L"");
    Figures f{};
    f.runner = MedianMs(runs, [&] { engine.RunTool(wide); });
    f.shell = MedianMs(runs, [&] { RunDirectly({"/bin/sh", "-c", command}); });
    f.script = MedianMs(runs, [&] {
        const RunClaim claim(L"quillora");
        const std::wstring script = engine.WriteBatchFile(wide, claim);
        RunDirectly({"/bin/sh", ToUtf8(script)});
    });
    std::printf("%-24s runner %7.2f ms | sh -c %7.2f ms (ratio %.2f) | same script %7.2f ms "
                "(ratio %.2f)\n",
                label, f.runner, f.shell, f.runner / f.shell, f.script, f.runner / f.script);
    return f;
}

} // namespace

int main()
{
    // A private workspace, and no echo of 8 MiB onto the terminal.
    const auto home = std::filesystem::temp_directory_path() / "tarnwick-bench-toolrunner";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    platform::SetStdoutEcho(false);
    platform::SetDebugSink([](std::string_view) {});

    std::printf("medians of repeated runs; tool: %s\n", TESTTOOL_PATH);
    const Figures quick = Measure("tool that ends at once", "exit 0", 41);
    const Figures bulk = Measure("tool that writes 8 MiB", "write 8388608", 21);
    // What the 8 MiB of output cost on top of starting and ending the tool.
    const double runnerOutput = bulk.runner - quick.runner;
    const double directOutput = bulk.script - quick.script;
    std::printf("cost of 8 MiB of output:  runner %7.2f ms | direct %7.2f ms (ratio %.2f)\n",
                runnerOutput, directOutput, runnerOutput / directOutput);
    std::filesystem::remove_all(home);
}
