#include "processrun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

// Resident memory of one process in KiB, 0 once it is gone: its proportional share (each
// page shared with other processes counted in part), so that a tree of processes that share
// libraries, as Chromium's do, sums to what the machine holds for it. Where the system keeps
// no such figure, the whole resident size.
long RssKib(pid_t pid)
{
    const auto field = [](const std::string &file, const char *name) -> long {
        std::ifstream in(file);
        const size_t length = std::char_traits<char>::length(name);
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, length, name) == 0)
                return std::atol(line.c_str() + length);
        }
        return -1;
    };
    const std::string proc = "/proc/" + std::to_string(pid);
    const long pss = field(proc + "/smaps_rollup", "Pss:");
    return pss >= 0 ? pss : std::max(0L, field(proc + "/status", "VmRSS:"));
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

} // namespace

ProcessRun RunAndSample(std::vector<std::string> args)
{
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    rusage usage{};
    int status = 0;
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        std::vector<pid_t> tree;
        Tree(pid, tree);
        long sum = 0;
        for (pid_t each : tree) {
            const long rss = RssKib(each);
            sum += rss;
            long &peak = each == pid ? run.peakProgramKib : run.peakChildKib;
            peak = std::max(peak, rss);
        }
        run.peakTreeKib = std::max(run.peakTreeKib, sum);
        // Each process's share costs the system a walk over its memory, which on a machine of
        // two cores would slow what it measures: twenty times a second.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    run.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The kernel's high-water mark of the largest single process, which no
    // sampling can miss: a floor for the tree's peak.
    run.peakTreeKib = std::max(run.peakTreeKib, usage.ru_maxrss);
    // The child's usage takes in that of everything it waited for.
    const auto ms = [](const timeval &t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    run.status = status;
    return run;
}

ProcessRun Summary(std::vector<ProcessRun> runs)
{
    const auto median = [&](double ProcessRun::*field) {
        std::vector<double> values;
        for (const ProcessRun &run : runs)
            values.push_back(run.*field);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    ProcessRun summary;
    summary.ms = median(&ProcessRun::ms);
    summary.cpuMs = median(&ProcessRun::cpuMs);
    for (const ProcessRun &run : runs) {
        summary.peakTreeKib = std::max(summary.peakTreeKib, run.peakTreeKib);
        summary.peakProgramKib = std::max(summary.peakProgramKib, run.peakProgramKib);
        summary.peakChildKib = std::max(summary.peakChildKib, run.peakChildKib);
        summary.status = std::max(summary.status, run.status);
    }
    return summary;
}

ProcessRun MedianRun(int runs, const std::vector<std::string> &args)
{
    std::vector<ProcessRun> all;
    for (int i = 0; i < runs; ++i)
        all.push_back(RunAndSample(args));
    return Summary(std::move(all));
}

void PrintRun(const char *what, const ProcessRun &run)
{
    std::printf("%-34s %9.0f %9.0f %10.1f%s\n", what, run.ms, run.cpuMs, run.peakTreeKib / 1024.0,
                run.status == 0 ? "" : "  (failed)");
}

void PairedRuns(int runs, const char *firstName, const std::vector<std::string> &first,
                const char *secondName, const std::vector<std::string> &second, const char *ratio)
{
    std::vector<ProcessRun> firsts;
    std::vector<ProcessRun> seconds;
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        firsts.push_back(RunAndSample(first));
        seconds.push_back(RunAndSample(second));
        ratios.push_back(firsts.back().ms / seconds.back().ms);
    }
    std::sort(ratios.begin(), ratios.end());
    PrintRun(firstName, Summary(firsts));
    PrintRun(secondName, Summary(seconds));
    std::printf("%s: ratio %.2f (median of the pairs)\n", ratio, ratios[ratios.size() / 2]);
}

std::filesystem::path BenchFolder(const std::string &name)
{
    const std::filesystem::path work = std::filesystem::temp_directory_path() /
                                       ("tarnwick-bench-" + name + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(work / "out");
    setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
    if (::geteuid() == 0)
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
    return work;
}
