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

} // namespace m2htest
