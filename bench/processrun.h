#pragma once

#include <filesystem>
#include <string>
#include <vector>

// One program run to its end, with its wall time and its memory: the process
// tree's resident memory (each process's proportional share, PSS) is summed every few
// milliseconds while it runs.
struct ProcessRun
{
    double ms = 0;
    double cpuMs = 0;        // user and system time of the program and all below it
    long peakTreeKib = 0;    // the most the program and all below it held at once
    long peakProgramKib = 0; // the program alone
    long peakChildKib = 0;   // the largest of the processes below it
    int status = -1;         // the wait status
};

// Runs args[0] with the arguments after it, its standard output thrown away.
ProcessRun RunAndSample(std::vector<std::string> args);

// The median time and CPU time of the runs; peaks are the highest of them, the
// status the worst.
ProcessRun Summary(std::vector<ProcessRun> runs);

ProcessRun MedianRun(int runs, const std::vector<std::string> &args);

// One line of a table: the run's time, CPU time and peak memory of its whole tree.
void PrintRun(const char *what, const ProcessRun &run);

// Runs the two commands in turn, `runs` times each, so that a change in the load of the
// machine weighs on both alike; prints both and the median of the ratios of each pair's times
// (first / second) after `ratio`.
void PairedRuns(int runs, const char *firstName, const std::vector<std::string> &first,
                const char *secondName, const std::vector<std::string> &second, const char *ratio);

// A folder of the benchmark's own in the temporary folder, with "out" in it and the workspace
// ($XDG_DATA_HOME) below it; as root, Chromium's sandbox, which cannot start then, is left off.
std::filesystem::path BenchFolder(const std::string &name);
