#pragma once

#include "jobtypes.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// What the command line shows of a run: a progress bar on a terminal, plain
// lines otherwise, and one result line per book. Called from the workers of
// all books converting at once; every line is printed whole.
class CliConsole
{
public:
    CliConsole(bool terminal, std::vector<std::string> books);

    void JobStarted(int32_t index);
    // The share of all books' steps done.
    void Progress(int32_t percent);
    // A book whose PDF exists, from before or, when `madeBy` is another book's index, made from
    // that book in this run.
    void TargetSkipped(int32_t index, const std::string &target, int32_t madeBy = -1);
    // `reason` says why a failed book failed.
    void JobEnded(int32_t index, JobState state, const std::string &target,
                  const std::string &reason);
    void Note(const std::string &line); // a line of its own, above the bar
    void Finish();

    int Converted() const { return m_converted; }
    int Skipped() const { return m_skippedCount; }
    int Failed() const { return m_failed; }
    int Stopped() const { return m_stopped; }

private:
    void DrawBar();
    void ClearBar();

    const bool m_terminal;
    const std::vector<std::string> m_books;
    std::mutex m_mutex;
    std::vector<int32_t> m_running; // books converting now, in the order they started
    int32_t m_startedCount = 0;
    int32_t m_percent = 0;
    bool m_barShown = false;
    int m_converted = 0;
    int m_skippedCount = 0;
    int m_failed = 0;
    int m_stopped = 0;
    std::vector<bool> m_skipped;
};
