// The converter's peak memory, the program and its tools together, and its
// time: tarnwick-cli on the large book, on the book of pictures that claim
// 20000 x 20000 pixels, and on the small sample for comparison. The process
// tree's resident memory is summed every few milliseconds while it runs.
//   bench_memory [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;

namespace {

// Resident memory of one process in KiB, 0 once it is gone.
long RssKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

// The process and all below it.
void Tree(pid_t pid, std::vector<pid_t> &out)
{
    out.push_back(pid);
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return;
    while (const dirent *task = readdir(dir)) {
        if (task->d_name[0] == '.')
            continue;
        std::ifstream children(tasks + "/" + task->d_name + "/children");
        for (pid_t child; children >> child;)
            Tree(child, out);
    }
    closedir(dir);
}

struct Figures
{
    double ms = 0;
    long peakTreeKib = 0;    // the most the program and its tools held at once
    long peakProgramKib = 0; // the program alone
    long peakToolKib = 0;    // its tools, the largest of them
    int status = -1;
};

Figures Convert(const std::string &cli, const fs::path &book, const fs::path &out)
{
    std::vector<std::string> args = {cli, "--overwrite", "-o", out.string(), book.string()};
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    Figures f;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        return f;
    posix_spawn_file_actions_destroy(&actions);
    rusage usage{};
    int status = 0;
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        std::vector<pid_t> tree;
        Tree(pid, tree);
        long sum = 0;
        for (pid_t each : tree) {
            const long rss = RssKib(each);
            sum += rss;
            (each == pid ? f.peakProgramKib : f.peakToolKib) =
                std::max(each == pid ? f.peakProgramKib : f.peakToolKib, rss);
        }
        f.peakTreeKib = std::max(f.peakTreeKib, sum);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    f.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The kernel's high-water mark of the largest single process, which no
    // sampling can miss: a floor for the tree's peak.
    f.peakTreeKib = std::max(f.peakTreeKib, usage.ru_maxrss);
    f.status = status;
    return f;
}

Figures Median(const std::string &cli, const fs::path &book, const fs::path &out, int runs)
{
    std::vector<Figures> all;
    for (int i = 0; i < runs; ++i)
        all.push_back(Convert(cli, book, out));
    std::sort(all.begin(), all.end(),
              [](const Figures &a, const Figures &b) { return a.ms < b.ms; });
    Figures median = all[all.size() / 2];
    for (const Figures &f : all) {
        median.peakTreeKib = std::max(median.peakTreeKib, f.peakTreeKib);
        median.peakProgramKib = std::max(median.peakProgramKib, f.peakProgramKib);
        median.peakToolKib = std::max(median.peakToolKib, f.peakToolKib);
        median.status = std::max(median.status, f.status);
    }
    return median;
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path work =
        fs::temp_directory_path() / ("tarnwick-bench-memory-" + std::to_string(getpid()));
    fs::create_directories(work / "out");
    setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
    const fs::path data = TEST_DATA_DIR;

    std::printf("tarnwick-cli, median time of %d runs; peaks are the highest of them\n", runs);
    std::printf("%-14s %9s %12s %12s %12s\n", "book", "time ms", "tree MiB", "program MiB",
                "tool MiB");
    double sampleMs = 0;
    for (const char *book : {"sample.azw", "hugegif.azw", "large.azw"}) {
        const Figures f = Median(CLI_PATH, data / book, work / "out", runs);
        std::printf("%-14s %9.0f %12.1f %12.1f %12.1f%s\n", book, f.ms, f.peakTreeKib / 1024.0,
                    f.peakProgramKib / 1024.0, f.peakToolKib / 1024.0,
                    f.status == 0 ? "" : "  (not converted)");
        if (std::string(book) == "sample.azw")
            sampleMs = f.ms;
        else
            std::printf("%-14s time against sample.azw: ratio %.2f\n", "", f.ms / sampleMs);
    }
    fs::remove_all(work);
}
