#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// A private, empty folder for one test's files, and beside it the user's
// application-data folder, where the workspace lies (XDG_DATA_HOME on POSIX,
// the engine's own setting on Windows); both go with it. The data
// folder's name may be any, such as a user name in another script.
class TempHome
{
public:
    explicit TempHome(const std::filesystem::path &dataFolderName = "data");
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    const std::filesystem::path &Path() const { return m_path; }
    const std::filesystem::path &DataFolder() const { return m_data; }
    // The engine's workspace, in the data folder.
    std::filesystem::path Workspace() const;

private:
    std::filesystem::path m_root;
    std::filesystem::path m_path;
    std::filesystem::path m_data;
#ifdef _WIN32
    std::wstring m_oldDataHome;
#else
    std::string m_oldDataHome;
    bool m_hadDataHome = false;
#endif
};

// Test paths are written with backslashes; this gives the platform's form.
std::wstring Native(std::wstring path);

std::wstring Wide(const std::filesystem::path &path);

// Every file and folder name directly inside a folder, sorted.
std::string ListFolder(const std::filesystem::path &folder);

// The process ids in a file, one a line (the stand-in tools write them).
std::vector<int> ReadPids(const std::filesystem::path &file);
// Returns once the process has ended (a zombie counts as ended).
void AwaitProcessEnd(int pid);

// The most memory this process has held at once, in bytes.
size_t PeakMemoryBytes();

// A file of the tests' books and pictures (tests/data).
std::filesystem::path TestData(const std::string &name);

// A whole file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path &path);

#ifndef _WIN32
// One program's run, to its end.
struct ProcessResult
{
    int ExitCode = -1; // 128 + the signal for a program that a signal ended
    std::string Output;
    std::string Errors;
};
// Runs a program found on PATH directly, with no shell and no input, and
// waits for it. One that cannot be started exits 127 and says why in Errors.
ProcessResult RunProcess(const std::vector<std::string> &arguments);
// The same for a command line of /bin/sh.
ProcessResult RunShell(const std::string &command);
// Quotes one argument for that shell.
std::string ShellQuote(const std::string &argument);
#endif

// Chromium (Qt WebEngine) is not built with the sanitizers, and what it keeps to its end reads
// as leaks under them: a test that runs the Chromium renderer skips in such a build, and the
// plain build runs it.
#ifdef TARNWICK_SANITIZED
#define TARNWICK_SKIP_CHROMIUM_IN_SANITIZED_BUILD()                                                \
    GTEST_SKIP() << "the Chromium renderer is tested by the build without sanitizers"
#else
#define TARNWICK_SKIP_CHROMIUM_IN_SANITIZED_BUILD() static_cast<void>(0)
#endif
