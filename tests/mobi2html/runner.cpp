/*
 * Runs a program for the tests and hands back its exit code and output, along with helpers to find
 * programs and read files. The child writes to two files in a temporary folder, and the parent
 * waits for its end before reading them. With files instead of pipes, long output cannot block the
 * child.
 */
#include "runner.h"

#include "testsupport.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace m2htest {

namespace fs = std::filesystem;

RunResult run(const std::vector<std::string> &args)
{
    TempHome capture;
    const fs::path outPath = capture.Path() / "out";
    const fs::path errPath = capture.Path() / "err";
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0)
            _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char *> argv;
        for (const auto &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only if the program could not be started. `_exit` skips the destructors and exit
        // handlers copied from the parent.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult result;
    // A program ended by a signal reports 128 plus the signal's number, as shells do: signal 11
    // gives 139.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

fs::path dataFile(const std::string &name)
{
    return fs::path(M2H_TEST_DATA_DIR) / name;
}

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool hasProgram(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && access((fs::path(dir) / name).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

} // namespace m2htest
