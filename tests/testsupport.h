#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// A private, empty home for one test: the workspace and settings go there and
// are removed with it.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    const std::filesystem::path &Path() const { return m_path; }
    // The engine's workspace inside this home.
    std::filesystem::path Workspace() const;

private:
    std::filesystem::path m_path;
    std::string m_oldDataHome;
    bool m_hadDataHome = false;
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

// Standard output of a shell command (for pdftotext and friends).
std::string CommandOutput(const std::string &command);
// Quotes one argument for that shell.
std::string ShellQuote(const std::string &argument);
