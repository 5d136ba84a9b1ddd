/*
 * Gives tests a private home, file and path helpers, and ways to run and watch other processes.
 * TempHome redirects the application-data folder for the whole process and puts the old one back
 * at its end, so homes that overlap must end in reverse order. On POSIX, RunShell goes through
 * RunProcess, which collects a program's output in temporary files and reads them with ReadFile
 * after the program has ended.
 */
#include "testsupport.h"

#include "pathrules.h"
#include "platform.h"
#include "textconv.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <process.h>
// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on
#define getpid _getpid
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;
#endif

namespace fs = std::filesystem;

TempHome::TempHome(const fs::path &dataFolderName)
{
    // The process id keeps parallel test programs apart and the counter keeps homes within one
    // program apart. Anything left by an earlier process with the same id is removed below.
    static std::atomic<int> counter{0};
    m_root = fs::temp_directory_path() /
             ("tarnwick-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(m_root);
    m_path = m_root / "home";
    fs::create_directories(m_path);
    // There from the start, as a user's data folder is.
    m_data = m_root / dataFolderName;
    fs::create_directories(m_data);
#ifdef _WIN32
    m_oldDataHome = platform::SetAppDataFolder(m_data.wstring());
#else
    // Copied before setenv, which may invalidate the pointer. The flag tells a variable that was
    // unset from one that was set but empty.
    if (const char *old = std::getenv("XDG_DATA_HOME")) {
        m_hadDataHome = true;
        m_oldDataHome = old;
    }
    setenv("XDG_DATA_HOME", m_data.c_str(), 1);
#endif
}

TempHome::~TempHome()
{
#ifdef _WIN32
    platform::SetAppDataFolder(m_oldDataHome);
#else
    if (m_hadDataHome)
        setenv("XDG_DATA_HOME", m_oldDataHome.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
#endif
    // The overload with an error code does not throw when something cannot be removed, as a
    // destructor must not.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

fs::path TempHome::Workspace() const
{
#ifdef _WIN32
    return fs::path(WorkspaceFolder());
#else
    // Not through the locale, which may know no script but ASCII.
    return fs::path(PathBytes(WorkspaceFolder()));
#endif
}

std::wstring Native(std::wstring path)
{
    std::replace(path.begin(), path.end(), L'\\', platform::kSeparator);
    return path;
}

std::wstring Wide(const fs::path &path)
{
#ifdef _WIN32
    return path.wstring();
#else
    return WidePath(path.string());
#endif
}

std::string ListFolder(const fs::path &folder)
{
    std::vector<std::string> names;
    // With the error code, a folder that cannot be opened lists as "" instead of throwing.
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(folder, error)) {
        // As UTF-8, so that a name in any script comes through on Windows too.
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    // Directory order is unspecified, so sorting makes the result comparable. It goes by bytes:
    // b.txt and A.txt give "A.txt b.txt".
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto &name : names)
        joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

fs::path TestData(const std::string &name)
{
    return fs::path(TEST_DATA_DIR) / name;
}

std::string ReadFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

#ifndef _WIN32
ProcessResult RunProcess(const std::vector<std::string> &arguments)
{
    ProcessResult result;
    // Output goes to files rather than pipes: nothing to drain while waiting.
    std::string folder = (fs::temp_directory_path() / "tarnwick-run-XXXXXX").string();
    // mkdtemp replaces the X's in place, so folder then holds the real name. An empty argument
    // list is tested first and leaves no folder behind. In either case ExitCode stays -1.
    if (arguments.empty() || !mkdtemp(folder.data())) {
        result.Errors = "nothing to run";
        return result;
    }
    const std::string outPath = folder + "/out";
    const std::string errPath = folder + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The pointers borrow from arguments, which outlives the call, and the list must end in a null
    // pointer.
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // The error number is the return value here; it is not read from errno.
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        result.ExitCode = 127;
        result.Errors = arguments[0] + ": " + std::strerror(failed);
    } else {
        int status = 0;
        // A signal that arrives during the wait is no end of the program, so the wait is resumed.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A program killed by SIGKILL (9) gives 137, as a shell would report it.
        result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.Output = ReadFile(outPath);
        result.Errors = ReadFile(errPath);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return result;
}

ProcessResult RunShell(const std::string &command)
{
    return RunProcess({"/bin/sh", "-c", command});
}

std::string ShellQuote(const std::string &argument)
{
    // A quote cannot be escaped inside single quotes, so each one closes the string, adds \' and
    // opens it again: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : argument)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
#endif

std::vector<int> ReadPids(const fs::path &file)
{
    std::vector<int> pids;
    std::ifstream in(file);
    // Reading stops at the first thing that is not a number; a file that cannot be opened gives an
    // empty list.
    for (int pid; in >> pid;)
        pids.push_back(pid);
    return pids;
}

void AwaitProcessEnd(int pid)
{
#ifdef _WIN32
    // A process that cannot be opened is taken as ended.
    if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid))) {
        WaitForSingleObject(process, INFINITE);
        CloseHandle(process);
    }
#else
    for (;;) {
        // Signal 0 delivers nothing and only asks whether the process exists. Other errors, such
        // as a lack of permission, do not mean that it has gone.
        if (kill(pid, 0) != 0 && errno == ESRCH)
            return;
        // A zombie still answers kill until its parent collects it, so its state, the third field,
        // is read as well.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pidText, name, state;
        if (stat >> pidText >> name >> state && state == "Z")
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
#endif
}

size_t PeakMemoryBytes()
{
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    return K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)
               ? counters.PeakWorkingSetSize
               : 0;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in units of 1024 bytes: 2048 becomes 2097152.
    return size_t(usage.ru_maxrss) * 1024;
#endif
}
