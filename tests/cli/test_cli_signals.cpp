// tarnwick-cli ended at each step of a run, by a stop signal or by SIGKILL.
// A copy of the program runs with the stand-in tools, which make the timing
// sure: a tool waits until it is ended, and the "PDF" is large enough for a
// kill to land while the target is being written.
#include "testsupport.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace {

const fs::path kData = TEST_DATA_DIR;
constexpr size_t kPdfBytes = 64u << 20;
const std::string kOldPdf = "%PDF-1.4 the user's own, older PDF";

enum class Step { FirstTool, SecondTool, FinishingTool, TargetCopy };
constexpr const char *kToolOfStep[] = {"mobi2html", "wkhtmltopdf", "pdffinish"};

// A home with a book, an output folder holding an older PDF of it, and a copy
// of tarnwick-cli whose core/ holds the stand-in tools.
class StandInCli
{
public:
    StandInCli()
    {
        // Whatever the run's processes leave when their parent dies comes to
        // this test, which so sees every one of them end.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        fs::create_directories(m_app / "core");
        fs::copy_file(CLI_PATH, m_app / "tarnwick-cli");
        for (const char *tool : {"mobi2html", "wkhtmltopdf", "pdffinish"})
            fs::copy_file(fs::path(STANDIN_CORE_DIR) / tool, m_app / "core" / tool);
        fs::create_directories(Out());
        fs::create_directories(m_home.Path() / "books");
        fs::copy_file(kData / "sample.azw", Book());
        std::ofstream(Target(), std::ios::binary) << kOldPdf;
    }

    fs::path Book() const { return m_home.Path() / "books" / "novel.azw"; }
    fs::path Out() const { return m_home.Path() / "out"; }
    fs::path Target() const { return Out() / "novel.pdf"; }
    fs::path Pids() const { return m_home.Path() / "pids"; }
    fs::path Workspace() const { return m_home.Workspace(); }
    fs::path OutputFile() const { return m_home.Path() / "output"; }
    // What the last program started printed.
    std::string Output() const { return ReadFile(OutputFile()); }

    // Starts the program with the environment's additions; its pid.
    pid_t Start(const std::vector<std::string> &arguments, const std::vector<std::string> &env)
    {
        std::vector<std::string> all = {(m_app / "tarnwick-cli").string()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char *> argv;
        for (std::string &argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = env;
        for (char **each = environ; *each; ++each)
            environment.emplace_back(*each);
        std::vector<char *> envp;
        for (std::string &each : environment)
            envp.push_back(each.data());
        envp.push_back(nullptr);
        // Its output and its messages go to a file of its own (Output()).
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, OutputFile().c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    pid_t Convert(const std::vector<std::string> &env)
    {
        return Start({"--overwrite", "-o", Out().string(), Book().string()}, env);
    }

    // Runs the program to its end; its wait status.
    int Finish(pid_t pid)
    {
        int status = -1;
        waitpid(pid, &status, 0);
        return status;
    }

    std::string PartFiles() const
    {
        std::string parts;
        for (const auto &entry : fs::directory_iterator(Out()))
            if (entry.path().extension() == ".part")
                parts += entry.path().filename().string() + " ";
        return parts;
    }

private:
    TempHome m_home; // its workspace is the copy's, through the environment
    fs::path m_app = m_home.Path() / "app";
};

// Returns once every process that the run started has ended, and reaps them.
void AwaitEveryProcessEnded()
{
    while (waitpid(-1, nullptr, 0) > 0) {
    }
}

// Waits until the run is at the step, then returns.
void AwaitStep(StandInCli &cli, Step step, int watch)
{
    if (step == Step::TargetCopy) {
        // The part file beside the target appears: the copy has begun.
        alignas(inotify_event) char events[4096];
        for (;;) {
            const ssize_t got = read(watch, events, sizeof events);
            ASSERT_GT(got, 0);
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                if (event->len && fs::path(event->name).extension() == ".part")
                    return;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }
    // The tool of the step has started.
    while (ReadPids(cli.Pids()).size() < size_t(step) + 1)
        usleep(10000);
}

struct Case
{
    int signal;
    Step step;
};

class CliStopped : public testing::TestWithParam<Case>
{
};

TEST_P(CliStopped, LeavesNoProcessNoPartAndNothingAfterTheNextStart)
{
    const auto [signal, step] = GetParam();
    StandInCli cli;
    std::vector<std::string> env = {"FAKETOOL_PIDS=" + cli.Pids().string(),
                                    "FAKETOOL_PDF_BYTES=" + std::to_string(kPdfBytes)};
    if (step != Step::TargetCopy)
        env.push_back(std::string("FAKETOOL_HANG=") + kToolOfStep[int(step)]);
    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, cli.Out().c_str(), IN_CREATE);

    const pid_t pid = cli.Convert(env);
    AwaitStep(cli, step, watch);
    kill(pid, signal);
    const int status = cli.Finish(pid);
    close(watch);
    AwaitEveryProcessEnded();

    if (signal == SIGKILL) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    } else {
        // A stop signal stops the run as Ctrl-C does, and says so.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal) << status;
        // A copy under way is the last step and is not cut short: the book
        // may be done before the stop is seen.
        const std::string output = cli.Output();
        if (step != Step::TargetCopy) {
            EXPECT_NE(output.find("stopping: ending the step in progress"), std::string::npos);
            EXPECT_NE(output.find("0 converted, 0 skipped, 0 failed, 1 stopped\n"),
                      std::string::npos)
                << output;
        }
        EXPECT_EQ(ListFolder(cli.Workspace()), "");
        EXPECT_EQ(cli.PartFiles(), "");
    }
    // The target is the old PDF or the whole new one; never a part of it.
    const std::string target = ReadFile(cli.Target());
    if (target != kOldPdf) {
        EXPECT_EQ(step, Step::TargetCopy);
        // The finishing stand-in's whole output: its heading, then the padded PDF.
        EXPECT_GT(target.size(), kPdfBytes);
        EXPECT_EQ(target.rfind("%PDF-finished with: ", 0), 0u);
    }

    // The next start clears away what a killed run left.
    EXPECT_EQ(cli.Finish(cli.Start({(cli.Out() / "no such book.azw").string()}, {})), 1 << 8);
    EXPECT_EQ(ListFolder(cli.Workspace()), "");
    EXPECT_EQ(cli.PartFiles(), "");
}

std::string CaseName(const testing::TestParamInfo<Case> &info)
{
    const char *signal = info.param.signal == SIGINT    ? "Int"
                         : info.param.signal == SIGTERM ? "Term"
                         : info.param.signal == SIGHUP  ? "Hup"
                                                        : "Kill";
    const char *step = info.param.step == Step::FirstTool       ? "FirstTool"
                       : info.param.step == Step::SecondTool    ? "SecondTool"
                       : info.param.step == Step::FinishingTool ? "FinishingTool"
                                                                : "TargetCopy";
    return std::string(signal) + "During" + step;
}

INSTANTIATE_TEST_SUITE_P(
    EachSignalAtEachStep, CliStopped,
    testing::Values(Case{SIGINT, Step::FirstTool}, Case{SIGTERM, Step::FirstTool},
                    Case{SIGTERM, Step::SecondTool}, Case{SIGTERM, Step::FinishingTool},
                    Case{SIGTERM, Step::TargetCopy}, Case{SIGHUP, Step::FirstTool},
                    Case{SIGHUP, Step::SecondTool}, Case{SIGHUP, Step::FinishingTool},
                    Case{SIGHUP, Step::TargetCopy}, Case{SIGKILL, Step::FirstTool},
                    Case{SIGKILL, Step::SecondTool}, Case{SIGKILL, Step::FinishingTool},
                    Case{SIGKILL, Step::TargetCopy}),
    CaseName);

// Two books at work and one waiting: Ctrl-C ends both runs' tools, starts no other book and
// leaves nothing of any of them.
TEST(CliTwoAtOnce, IntEndsEveryRunAndStartsNoOther)
{
    StandInCli cli;
    const fs::path books = cli.Book().parent_path();
    for (const char *name : {"other.azw", "third.azw"})
        fs::copy_file(kData / "sample.azw", books / name);

    const pid_t pid =
        cli.Start({"--jobs", "2", "--overwrite", "-o", cli.Out().string(), books.string()},
                  {"FAKETOOL_PIDS=" + cli.Pids().string(), "FAKETOOL_HANG=mobi2html"});
    while (ReadPids(cli.Pids()).size() < 2)
        usleep(10000);
    kill(pid, SIGINT);
    const int status = cli.Finish(pid);
    AwaitEveryProcessEnded();

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGINT) << status;
    const std::string output = cli.Output();
    for (const char *name : {"novel.azw", "other.azw", "third.azw"})
        EXPECT_NE(output.find("stopped: " + (books / name).string() + "\n"), std::string::npos)
            << output;
    EXPECT_NE(output.find("0 converted, 0 skipped, 0 failed, 3 stopped\n"), std::string::npos)
        << output;
    EXPECT_EQ(ReadPids(cli.Pids()).size(), 2u) << "the third book never started";
    EXPECT_EQ(ListFolder(cli.Workspace()), "");
    EXPECT_EQ(cli.PartFiles(), "");
    EXPECT_EQ(ReadFile(cli.Target()), kOldPdf);
}

TEST(CliStart, LeavesALiveRunsFilesAlone)
{
    StandInCli cli;
    const pid_t live =
        cli.Convert({"FAKETOOL_PIDS=" + cli.Pids().string(), "FAKETOOL_HANG=mobi2html"});
    AwaitStep(cli, Step::FirstTool, -1);
    const std::string during = ListFolder(cli.Workspace());

    // Another program starts, clears away what it may, and converts a book
    // of its own.
    fs::copy_file(kData / "sample.azw", cli.Out() / "other.azw");
    const pid_t other = cli.Start({"--beside-source", (cli.Out() / "other.azw").string()}, {});
    EXPECT_EQ(cli.Finish(other), 0);
    EXPECT_EQ(ListFolder(cli.Workspace()), during);
    EXPECT_NE(during.find(".lock"), std::string::npos) << during;

    kill(live, SIGTERM);
    EXPECT_EQ(cli.Finish(live), (128 + SIGTERM) << 8);
    AwaitEveryProcessEnded();
    EXPECT_EQ(ListFolder(cli.Workspace()), "");
    EXPECT_EQ(ReadFile(cli.Target()), kOldPdf);
}

} // namespace
