#pragma once

#include "azwpdfeng.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CliConsole;

// Converts the command line's books, up to `jobs` at once. Each book is a run
// of its own on one of `jobs` engines, so runs share no workspace file. With
// more than one job the largest books go first, so that a long book does not
// start last and leave the other cores idle. Of books that make one PDF
// (Book.azw and Book.mobi) the later in the list waits for the earlier, then
// finds the PDF made in this run.
class CliBatch
{
public:
    struct Options
    {
        std::wstring targetFolder; // empty: beside each book
        bool overwrite = false;
        int32_t jobs = 1;
    };

    CliBatch(std::vector<std::wstring> books, CliConsole &console, Options options);
    ~CliBatch();

    CliBatch(const CliBatch &) = delete;
    CliBatch &operator=(const CliBatch &) = delete;

    // Converts every book and returns when all runs have ended; the caller
    // then finishes the console. Once `stopAsked` is set (it is cleared when
    // seen), every run stops and no book starts; the books never started
    // count as stopped.
    void Run(std::atomic<bool> &stopAsked);

private:
    struct Slot
    {
        CliBatch *batch = nullptr;
        AzwPdfEng engine;
        int32_t book = -1;             // the book of the run, -1 when idle
        bool ended = false;            // the run has ended; guarded by m_mutex
        std::atomic<int32_t> steps{0}; // progress steps of the run so far
        bool announced = false;        // the book was shown as converting
        std::chrono::steady_clock::time_point started;
    };

    static int32_t OnStatus(void *data, int32_t event, int32_t index, int32_t value);
    int32_t Handle(Slot &slot, StatusEvent event, JobState state);
    void Start(Slot &slot, int32_t book);
    // The next book that may start now, or -1.
    int32_t NextBook() const;
    // Recomputes the run's share done and shows it.
    void ShowProgress(Slot &slot, bool bookEnded);
    // The book whose PDF this run wrote to that file, or -1. The file system
    // decides what is one file (letter case, links).
    int32_t MadeInThisRun(const std::wstring &target) const;

    const std::vector<std::wstring> m_books;
    std::vector<size_t> m_order;       // the books in the order they start
    std::vector<int32_t> m_sameTarget; // per book: the one before it with its PDF, or -1
    CliConsole &m_console;
    const Options m_options;
    std::vector<std::unique_ptr<Slot>> m_slots;

    // Only the thread in Run changes these.
    std::vector<bool> m_started;
    std::vector<bool> m_ended;

    mutable std::mutex m_mutex; // guards the slots' ended flags, m_made, m_stepsDone
    std::condition_variable m_changed;
    std::vector<std::pair<int32_t, std::wstring>> m_made; // finished books and their PDFs
    int64_t m_stepsDone = 0;                              // steps of the books that ended
};
