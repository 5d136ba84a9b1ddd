#pragma once

#include "jobtypes.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// What the command line shows of a run. Results (the books converted, skipped
// and stopped, and the count at the end) go to standard output: a progress bar
// and result lines on a terminal, plain lines otherwise, or one JSON object per
// book. Failures and warnings go to standard error. Called from the workers of
// all books converting at once; every line is printed whole.
class CliConsole
{
public:
    struct Style
    {
        bool terminal = false; // standard output is a terminal: draw the bar
        bool quiet = false;    // errors only
        bool json = false;     // one JSON object per book, nothing else on standard output
    };

    CliConsole(Style style, std::vector<std::string> books);

    // Something given on the command line that is no book, and why: a failure.
    void Refused(const std::string &input, const std::string &reason);

    void JobStarted(int32_t index);
    // The share of all books' steps done.
    void Progress(int32_t percent);
    // A book whose PDF exists, from before or, when `madeBy` is another book's index, made from
    // that book in this run. The book then ends as Stopped.
    void TargetSkipped(int32_t index, const std::string &target, int32_t madeBy = -1);
    // `reason` says why a failed book failed; `seconds` is the time the book took.
    void JobEnded(int32_t index, JobState state, const std::string &target,
                  const std::string &reason, double seconds);
    // A warning or a message about the run, on standard error; none when quiet.
    void Note(const std::string &line);
    // Ends the bar and prints the count of the books.
    void Finish();

    int Converted() const { return m_converted; }
    int Skipped() const { return m_skippedCount; }
    int Failed() const { return m_failed; }
    int Stopped() const { return m_stopped; }

private:
    void DrawBar();
    void ClearBar();
    void PrintError(const std::string &line);
    void PrintResult(const std::string &line);
    void PrintJson(const std::string &line);

    const Style m_style;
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
    // Per book: why it was skipped, with its PDF; empty while it is not.
    std::vector<std::pair<std::string, std::string>> m_skipped;
};

// One line of JSON for a book's outcome. Null `pdf`, `reason` or `pages` are
// written as null (a negative page count is none).
std::string BookJson(const std::string &book, const std::string &pdf, const std::string &status,
                     const std::string &reason, int pages, double seconds);
