// POSIX side of the platform interface: pipes and the tools' processes.

#include "platform.h"
#include "textconv.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace platform {

// Both ends are close-on-exec; the tool gets its end through dup2, which
// clears the flag on the copy only.
bool MakePipe(PipeHandle &read, PipeHandle &write, PipeEnd)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    read = fds[0];
    write = fds[1];
    return true;
}

void ClosePipe(PipeHandle &handle)
{
    if (handle != kNoPipe) {
        ::close(int(handle));
        handle = kNoPipe;
    }
}

namespace {

// How long a tool gets to go after SIGTERM before SIGKILL, and again after that.
constexpr int kGraceMs = 1000;

int OpenPidFd(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

// Waits up to timeoutMs for the process to end, without reaping it.
bool AwaitEnd(pid_t pid, int pidfd, int timeoutMs)
{
    for (int remaining = timeoutMs;;) {
        siginfo_t info{};
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            return true;
        if (remaining <= 0)
            return false;
        // With a process descriptor poll wakes at the end at once; without,
        // the end is looked for in short slices.
        const int slice = pidfd >= 0 ? remaining : std::min(remaining, 10);
        pollfd fd = {pidfd, POLLIN, 0};
        if (::poll(&fd, pidfd >= 0 ? 1 : 0, slice) < 0 && errno != EINTR)
            return false;
        remaining -= slice;
    }
}

// Reaps a child that is about to end; one that does not is left to a
// waiter of its own, so that it leaves no zombie behind.
void Reap(pid_t pid, int timeoutMs)
{
    const int pidfd = OpenPidFd(pid);
    const bool ended = AwaitEnd(pid, pidfd, timeoutMs);
    if (pidfd >= 0)
        ::close(pidfd);
    if (ended)
        ::waitpid(pid, nullptr, 0);
    else
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

// Signals a child starts with: the default action for each, none blocked.
void ResetSignals(posix_spawnattr_t &attributes)
{
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // A session of its own: no terminal, and a Ctrl-C meant for us is not its.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

// A process that ends the tool's group should the program die: it waits for
// a line on a pipe whose only writer is the program, and an end of that pipe
// without the line means the program is gone. -1 if it cannot be started.
pid_t StartGuard(pid_t group, int &line)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    ResetSignals(attributes);

    char shell[] = "/bin/sh";
    char option[] = "-c";
    char script[] = "read -r line || kill -s KILL -- -\"$1\"";
    char name[] = "tarnwick-guard";
    std::string number = std::to_string(group);
    char *argv[] = {shell, option, script, name, number.data(), nullptr};
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, shell, &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[0]);
    if (failed) {
        ::close(fds[1]);
        return -1;
    }
    line = fds[1];
    return pid;
}

class PosixToolProcess final : public ToolProcess
{
public:
    PosixToolProcess(pid_t pid, int output) : m_pid(pid), m_output(output)
    {
        m_pidfd = OpenPidFd(pid);
        ::fcntl(m_output, F_SETFL, ::fcntl(m_output, F_GETFL) | O_NONBLOCK);
        m_guard = StartGuard(pid, m_guardLine);
    }

    ~PosixToolProcess() override
    {
        if (!Ended())
            Terminate();
        if (Ended()) {
            // The leader is not reaped yet, so the group's number cannot have
            // gone to anybody else: whatever the tool left in it goes now.
            ::kill(-m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        } else {
            std::thread([pid = m_pid] { ::waitpid(pid, nullptr, 0); }).detach();
        }
        if (m_guard > 0) {
            [[maybe_unused]] const ssize_t told = ::write(m_guardLine, "\n", 1);
            ::close(m_guardLine);
            Reap(m_guard, kGraceMs);
        }
        if (m_pidfd >= 0)
            ::close(m_pidfd);
        ::close(m_output);
    }

    void Terminate() override
    {
        if (Ended())
            return;
        ::kill(-m_pid, SIGTERM);
        if (!AwaitEnd(m_pid, m_pidfd, kGraceMs)) {
            ::kill(-m_pid, SIGKILL);
            AwaitEnd(m_pid, m_pidfd, kGraceMs);
        }
    }

    WaitResult Wait(int timeoutMs) override
    {
        if (Ended())
            return WaitResult::Ended;
        pollfd fds[2] = {{m_outputOpen ? m_output : -1, POLLIN, 0}, {m_pidfd, POLLIN, 0}};
        // Without a process descriptor the end of the tool is looked for in
        // short slices; with one, poll wakes on it at once.
        int remaining = timeoutMs;
        for (;;) {
            const int slice = m_pidfd >= 0 ? remaining : std::min(remaining, 10);
            const int ready = ::poll(fds, 2, slice);
            if (ready < 0 && errno != EINTR)
                return WaitResult::TimedOut;
            if (ready > 0 && fds[0].revents)
                return WaitResult::Output;
            if (Ended())
                return WaitResult::Ended;
            remaining -= slice;
            if (remaining <= 0)
                return WaitResult::TimedOut;
        }
    }

    ptrdiff_t Read(char *buffer, size_t size) override
    {
        if (!m_outputOpen)
            return 0;
        for (;;) {
            const ssize_t got = ::read(m_output, buffer, size);
            if (got > 0)
                return got;
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return -1;
            m_outputOpen = false; // the end, or a read error: nothing more comes
            return 0;
        }
    }

    std::optional<int> ExitCode() override
    {
        return Ended() ? std::optional(m_exitCode) : std::nullopt;
    }

private:
    bool Ended()
    {
        siginfo_t info{};
        if (!m_ended && ::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == m_pid) {
            m_ended = true;
            m_exitCode = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
        }
        return m_ended;
    }

    pid_t m_pid;
    int m_output;
    int m_pidfd = -1;
    pid_t m_guard = -1;
    int m_guardLine = -1;
    bool m_outputOpen = true;
    bool m_ended = false;
    int m_exitCode = -1;
};

} // namespace

bool OutOfMemoryExit(int exitCode)
{
    // The kernel's out-of-memory killer; a crash or an abort says nothing about memory.
    return exitCode - 128 == SIGKILL;
}

std::unique_ptr<ToolProcess> StartScript(const std::wstring &scriptPath, const std::wstring &,
                                         PipeHandle stdinRead, PipeHandle stdoutRead,
                                         PipeHandle stdoutWrite)
{
    if (scriptPath.empty() || stdinRead == kNoPipe || stdoutRead == kNoPipe ||
        stdoutWrite == kNoPipe)
        return nullptr;
    const int output = ::fcntl(int(stdoutRead), F_DUPFD_CLOEXEC, 0);
    if (output < 0)
        return nullptr;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, int(stdinRead), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, int(stdoutWrite), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, int(stdoutWrite), STDERR_FILENO);
    ResetSignals(attributes);

    const std::string script = PathBytes(scriptPath);
    // The shell takes on the memory limit before it reads the script, so the tool and all it
    // starts inherit it.
    char shell[] = "/bin/sh";
    char option[] = "-c";
    const std::string limit =
        kToolMemoryLimit ? std::to_string(kToolMemoryLimit / 1024) : std::string("unlimited");
    std::string limited = "ulimit -d " + limit + "; exec /bin/sh \"$0\"";
    char *argv[] = {shell, option, limited.data(), const_cast<char *>(script.c_str()), nullptr};
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, shell, &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed) {
        ::close(output);
        return nullptr;
    }
    return std::make_unique<PosixToolProcess>(pid, output);
}

} // namespace platform
