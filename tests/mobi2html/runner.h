#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace m2htest {

struct RunResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program directly (no shell) and collects its exit code, stdout and stderr.
RunResult run(const std::vector<std::string> &args);

std::filesystem::path dataFile(const std::string &name);
std::string readFile(const std::filesystem::path &path);
bool hasProgram(const std::string &name);

// A fresh empty folder, removed with everything in it when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::filesystem::path &path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace m2htest
