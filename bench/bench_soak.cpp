// The window's engine (an AzwPdfEng, as the window holds one) over a few
// hundred conversions of the sample book, one run after another as a user
// converting book after book would. Prints its memory, open files and threads
// after the first conversion, half way and after the last, and what the
// workspace holds at the end.
//   bench_soak [conversions (300)]
#include "azwpdfeng.h"
#include "coptions.h"
#include "pathrules.h"
#include "platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One reading of the process; a field stays 0 if its line in /proc/self/status is not found.
struct Sample
{
    long rssKib = 0;
    long files = 0;
    long threads = 0;
};

Sample Now()
{
    Sample s;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The label is 6 characters long; atol skips the blanks after it and stops at the unit, so
        // "VmRSS:   5120 kB" gives 5120.
        if (line.rfind("VmRSS:", 0) == 0)
            s.rssKib = std::atol(line.c_str() + 6);
        if (line.rfind("Threads:", 0) == 0)
            s.threads = std::atol(line.c_str() + 8);
    }
    // The count takes in the status stream, still open here, and the descriptor that lists this
    // folder. Both are there in every sample, so differences between samples are unaffected.
    for ([[maybe_unused]] const auto &fd : fs::directory_iterator("/proc/self/fd"))
        ++s.files;
    return s;
}

int32_t OnStatus(void *, int32_t event, int32_t, int32_t)
{
    return StatusEvent(event) == StatusEvent::TargetExists ? 1 : 0; // replace the last one's PDF
}

} // namespace

int main(int argc, char **argv)
{
    // With fewer than 2, conversions / 2 - 1 would be negative, the half-way sample would never be
    // taken and the last ratio would divide by zero. For 300 it is taken at i = 149, after 150
    // conversions.
    const int conversions = argc > 1 ? std::max(2, std::atoi(argv[1])) : 300;
    const fs::path work =
        fs::temp_directory_path() / ("tarnwick-bench-soak-" + std::to_string(getpid()));
    fs::create_directories(work / "out");
    setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
    fs::copy_file(fs::path(TEST_DATA_DIR) / "sample.azw", work / "sample.azw");
    platform::SetStdoutEcho(false);
    platform::SetDebugSink([](std::string_view) {});
    COptions options;
    // Points at a local of main, so it is cleared again before main returns.
    GlobalOptions = &options;

    AzwPdfEng engine;
    engine.TargetFolder = (work / "out").wstring();
    engine.SaveInSourceFolder = 0;
    engine.Callback = &OnStatus;
    // The job is added once and converted again in each round, which is why job 0 is the one
    // checked below.
    engine.AddJob((work / "sample.azw").wstring().c_str());

    Sample first;
    Sample half;
    int finished = 0;
    std::vector<double> times;
    for (int i = 0; i < conversions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        engine.StartConversion();
        // Without this wait the time would cover only the start, and the state and memory would be
        // read in mid-conversion.
        engine.WaitForWorker();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        finished += engine.GetJob(0).State == JobState::Finished;
        if (i == 0)
            first = Now();
        if (i == conversions / 2 - 1)
            half = Now();
    }
    // Taken while the engine still exists, so that whatever it has gathered over the rounds is
    // counted.
    const Sample last = Now();
    std::sort(times.begin(), times.end());
    long left = 0;
    // Counts top-level entries only, and has to come before the work folder is removed.
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(WorkspaceFolder()))
        ++left;

    std::printf("%d conversions of sample.azw, %d finished; median %.0f ms, slowest %.0f ms\n",
                conversions, finished, times[times.size() / 2], times.back());
    std::printf("%-22s %12s %12s %12s %12s\n", "", "after first", "half way", "after last",
                "last/half");
    std::printf("%-22s %12ld %12ld %12ld %12.2f\n", "resident memory, KiB", first.rssKib,
                half.rssKib, last.rssKib, double(last.rssKib) / double(half.rssKib));
    std::printf("%-22s %12ld %12ld %12ld\n", "open files", first.files, half.files, last.files);
    std::printf("%-22s %12ld %12ld %12ld\n", "threads", first.threads, half.threads, last.threads);
    std::printf("entries left in the workspace: %ld\n", left);
    GlobalOptions = nullptr;
    fs::remove_all(work);
    // A single conversion that did not finish makes the exit status 1.
    return finished == conversions ? 0 : 1;
}
