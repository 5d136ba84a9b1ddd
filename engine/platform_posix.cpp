// POSIX side of the platform interface (Linux first).

#include "platform.h"
#include "textconv.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace platform {

namespace {

std::atomic<DebugSink> g_debugSink{nullptr};
std::atomic<bool> g_stdoutEcho{true};

fs::path Native(const std::wstring &path)
{
    return fs::path(ToUtf8(path));
}

std::wstring Wide(const std::string &bytes)
{
    // File names on Linux are bytes; one that is not UTF-8 cannot be shown
    // faithfully, so it keeps its ASCII and loses the rest.
    if (auto wide = FromUtf8(bytes))
        return *wide;
    std::wstring out;
    for (char c : bytes)
        out += (static_cast<unsigned char>(c) < 0x80) ? wchar_t(c) : wchar_t(0xFFFD);
    return out;
}

std::string HomeFolder()
{
    if (const char *home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd *entry = getpwuid(getuid()))
        return entry->pw_dir;
    return {};
}

} // namespace

bool PathFits(std::wstring_view path)
{
    return ToUtf8(path).size() < PATH_MAX;
}

std::wstring AppDataFolder()
{
    if (const char *data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return Wide(data);
    const std::string home = HomeFolder();
    if (home.empty())
        return {};
    return Wide(home + "/.local/share");
}

std::wstring ModuleFileName()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::wstring() : Wide(self.string());
}

int32_t TickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

void DebugOutput(std::string_view text)
{
    if (DebugSink sink = g_debugSink.load()) {
        sink(text);
        return;
    }
    // One write per piece keeps lines of different threads apart.
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}

void SetDebugSink(DebugSink sink)
{
    g_debugSink.store(sink);
}

bool WriteStdout(std::string_view bytes)
{
    if (!g_stdoutEcho.load())
        return false;
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(size_t(written));
    }
    return true;
}

void SetStdoutEcho(bool enabled)
{
    g_stdoutEcho.store(enabled);
}

bool CreateFolder(const std::wstring &path)
{
    // ~/.local/share need not exist yet for a new user; its parents are made too.
    std::error_code error;
    return fs::create_directories(Native(path), error);
}

bool CopyFileReplacing(const std::wstring &from, const std::wstring &to)
{
    std::error_code error;
    return fs::copy_file(Native(from), Native(to), fs::copy_options::overwrite_existing, error) &&
           !error;
}

bool RemoveFile(const std::wstring &path)
{
    return ::unlink(ToUtf8(path).c_str()) == 0;
}

bool FindFirstEntry(const std::wstring &path)
{
    struct stat info
    {
    };
    return ::lstat(ToUtf8(path).c_str(), &info) == 0;
}

bool IsFolder(const std::wstring &path)
{
    struct stat info
    {
    };
    return ::stat(ToUtf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CanOpenForReading(const std::wstring &path)
{
    const int fd = ::open(ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void RemoveFolderTree(const std::wstring &path)
{
    std::error_code error;
    fs::remove_all(Native(path), error);
}

std::optional<std::string> ReadWholeFile(const std::wstring &path)
{
    std::ifstream in(Native(path), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

bool WriteWholeFile(const std::wstring &path, std::string_view bytes)
{
    std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    return !out.fail();
}

std::string NarrowPath(const std::wstring &path)
{
    return ToUtf8(path);
}

std::wstring QuoteArgument(const std::wstring &argument)
{
    // Single quotes keep every byte literal for sh; a quote inside is closed,
    // escaped and reopened.
    std::wstring quoted = L"'";
    for (wchar_t c : argument) {
        if (c == L'\'')
            quoted += L"'\\''";
        else
            quoted += c;
    }
    quoted += L'\'';
    return quoted;
}

std::string ScriptText(const std::wstring &command, const std::wstring &scriptPath)
{
    // The tools get UTF-8 in place of the console code page; the script
    // removes itself as its last act.
    return "export LC_ALL=C.UTF-8\n\n" + ToUtf8(command) + "\n\nrm -f -- " +
           ToUtf8(QuoteArgument(scriptPath));
}

bool MakePipe(PipeHandle &read, PipeHandle &write)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    read = fds[0];
    write = fds[1];
    return true;
}

// Every pipe is made close-on-exec already; the tool gets its ends through
// dup2, which clears the flag on the copies only.
bool KeepFromChild(PipeHandle handle)
{
    return handle != kNoPipe;
}

void ClosePipe(PipeHandle &handle)
{
    if (handle != kNoPipe) {
        ::close(int(handle));
        handle = kNoPipe;
    }
}

namespace {

class PosixToolProcess final : public ToolProcess
{
public:
    PosixToolProcess(pid_t pid, int output) : m_pid(pid), m_output(output)
    {
        m_pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
        ::fcntl(m_output, F_SETFL, ::fcntl(m_output, F_GETFL) | O_NONBLOCK);
    }

    ~PosixToolProcess() override
    {
        if (m_pidfd >= 0)
            ::close(m_pidfd);
        ::close(m_output);
        if (!m_reaped) {
            // Still running after a stop request: it runs on, and a detached
            // waiter collects it so that it leaves no zombie behind.
            std::thread([pid = m_pid] { ::waitpid(pid, nullptr, 0); }).detach();
        }
    }

    WaitResult Wait(int timeoutMs) override
    {
        if (Reap())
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
            if (Reap())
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

private:
    bool Reap()
    {
        if (!m_reaped && ::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            m_reaped = true;
        return m_reaped;
    }

    pid_t m_pid;
    int m_output;
    int m_pidfd = -1;
    bool m_outputOpen = true;
    bool m_reaped = false;
};

} // namespace

std::unique_ptr<ToolProcess> StartScript(const std::wstring &scriptPath, PipeHandle stdinRead,
                                         PipeHandle stdoutRead, PipeHandle stdoutWrite)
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
    // A session of its own: no terminal, and a Ctrl-C meant for us is not the tool's.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const std::string script = ToUtf8(scriptPath);
    char shell[] = "/bin/sh";
    char *argv[] = {shell, const_cast<char *>(script.c_str()), nullptr};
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
