/*
 * Gives tests a temporary home, path and folder helpers, shell output and process checks. On
 * POSIX, TempHome points XDG_DATA_HOME into its folder for the whole process and restores it at
 * the end, so a test should create it before anything looks up the workspace. Commands for
 * CommandOutput are built as one string, with ShellQuote protecting each argument for a POSIX
 * shell.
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
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

TempHome::TempHome()
{
    // Process id and counter together give each home its own name; a leftover folder of that name
    // is cleared first.
    static std::atomic<int> counter{0};
    m_path = fs::temp_directory_path() /
             ("tarnwick-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(m_path);
    fs::create_directories(m_path);
#ifndef _WIN32
    // The old value is copied before setenv can overwrite it, and the flag remembers whether there
    // was one at all.
    if (const char *old = std::getenv("XDG_DATA_HOME")) {
        m_hadDataHome = true;
        m_oldDataHome = old;
    }
    // Only the variable is set here; the data folder itself is not created.
    setenv("XDG_DATA_HOME", (m_path / "data").c_str(), 1);
#endif
}

TempHome::~TempHome()
{
#ifndef _WIN32
    if (m_hadDataHome)
        setenv("XDG_DATA_HOME", m_oldDataHome.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
#endif
    // Keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

fs::path TempHome::Workspace() const
{
    return fs::path(WorkspaceFolder());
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
    // A path that does not convert from UTF-8 becomes an empty string.
    return FromUtf8(path.string()).value_or(L"");
#endif
}

std::string ListFolder(const fs::path &folder)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives "", the same as an empty one.
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto &name : names)
        joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

std::string CommandOutput(const std::string &command)
{
#ifdef _WIN32
    FILE *pipe = _popen(command.c_str(), "r");
#else
    FILE *pipe = popen(command.c_str(), "r");
#endif
    // A pipe that cannot be opened looks like a command that printed nothing. The command's exit
    // status is not reported either.
    if (!pipe)
        return {};
    std::string output;
    char buffer[4096];
    size_t got;
    // Appended by count, so zero bytes in the output are kept.
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
#ifdef _WIN32
    _pclose(pipe);
#else
    pclose(pipe);
#endif
    return output;
}

std::string ShellQuote(const std::string &argument)
{
    // Within single quotes the shell changes nothing, so only the quote itself needs care: a'b
    // becomes 'a'\''b'.
    std::string quoted = "'";
    for (char c : argument)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::vector<int> ReadPids(const fs::path &file)
{
    std::vector<int> pids;
    std::ifstream in(file);
    for (int pid; in >> pid;)
        pids.push_back(pid);
    return pids;
}

void AwaitProcessEnd(int pid)
{
#ifdef _WIN32
    if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid))) {
        WaitForSingleObject(process, INFINITE);
        CloseHandle(process);
    }
#else
    for (;;) {
        // Only ESRCH proves that the process has gone; there is no time limit on the wait.
        if (kill(pid, 0) != 0 && errno == ESRCH)
            return;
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
    // A failed query gives 0.
    return K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)
               ? counters.PeakWorkingSetSize
               : 0;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // From units of 1024 bytes, as Linux counts them, to bytes.
    return size_t(usage.ru_maxrss) * 1024;
#endif
}
