/*
 * Runs a list of books through several conversion engines at once and reports their progress and
 * results to the console. The constructor prepares the engines, works out which books share a PDF
 * and settles the starting order. Run then loops on the calling thread: it collects ended runs,
 * gives idle slots their next book and sleeps until something changes. The engines report back
 * through OnStatus to Handle, which marks a run as ended and wakes that loop. What both sides
 * touch, such as the ended flags and the list of PDFs made, is guarded by m_mutex.
 */
#include "clibatch.h"

#include "cliconsole.h"
#include "failreason.h"
#include "pathrules.h"
#include "textconv.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <numeric>
#include <utility>

namespace fs = std::filesystem;

namespace {

fs::path NativePath(const std::wstring &path)
{
#ifdef _WIN32
    return fs::path(path);
#else
    return fs::path(PathBytes(path));
#endif
}

// Two targets with one key are one file: the folders as the file system
// resolves them, and on Windows the names without regard to case.
std::string TargetKey(const std::wstring &target)
{
    // An empty key tells the constructor not to match this book with another, so books without a
    // target do not wait for each other.
    if (target.empty())
        return {};
    std::error_code error;
    // Resolves the part of the path that exists and tidies the rest, so it also works for a PDF
    // not yet written. If the file system reports an error, the path is tidied as text alone.
    fs::path resolved = fs::weakly_canonical(NativePath(target), error);
    if (error)
        resolved = NativePath(target).lexically_normal();
#ifdef _WIN32
    std::wstring key = resolved.native();
    for (wchar_t &c : key) {
        if (c >= L'A' && c <= L'Z')
            c = wchar_t(c - L'A' + L'a');
    }
    return ToUtf8(key);
#else
    return resolved.native();
#endif
}

} // namespace

// The flag vectors take their size from m_books, since `books` has been moved from by then; this
// depends on m_books being declared before them.
CliBatch::CliBatch(std::vector<std::wstring> books, CliConsole &console, Options options)
    : m_books(std::move(books)), m_console(console), m_options(std::move(options)),
      m_started(m_books.size(), false), m_ended(m_books.size(), false)
{
    // A job count below 1 is treated as 1, and no more slots are made than there are books.
    const auto jobs = size_t(std::max(1, m_options.jobs));
    for (size_t i = 0; i < jobs && i < m_books.size(); ++i) {
        auto slot = std::make_unique<Slot>();
        slot->batch = this;
        slot->engine.Callback = &CliBatch::OnStatus;
        // The engine keeps this raw pointer; the slot lives on the heap, so its address holds
        // while m_slots grows.
        slot->engine.CallbackData = slot.get();
        slot->engine.SaveInSourceFolder = m_options.targetFolder.empty() ? 1 : 0;
        slot->engine.TargetFolder = m_options.targetFolder;
        slot->engine.RendererHint = [](std::wstring_view renderer) {
            return L"choose --renderer " + std::wstring(renderer);
        };
        m_slots.push_back(std::move(slot));
    }
    // Two books with one target key make one PDF.
    std::map<std::string, int32_t> lastWithKey;
    for (size_t book = 0; book < m_books.size(); ++book) {
        // Any slot would do, as they share the same settings. An empty list has no slot, but then
        // this loop does not run.
        const QuilloraEng &engine = m_slots.front()->engine;
        const std::wstring folder =
            m_options.targetFolder.empty() ? FolderOfPath(m_books[book]) : m_options.targetFolder;
        const std::string key = TargetKey(MakeTargetPath(engine, folder, m_books[book]));
        int32_t before = -1;
        if (!key.empty()) {
            // Links each book to the nearest earlier one with its key: if books 0, 2 and 5 share a
            // PDF, their entries are -1, 0 and 2, so they run one after another.
            const auto [at, added] = lastWithKey.emplace(key, int32_t(book));
            if (!added)
                before = std::exchange(at->second, int32_t(book));
        }
        m_sameTarget.push_back(before);
    }

    std::vector<uintmax_t> sizes;
    for (const std::wstring &book : m_books) {
        std::error_code error;
        const uintmax_t size = fs::file_size(NativePath(book), error);
        // A size that cannot be read counts as 0, which puts the book last when sorting.
        sizes.push_back(error ? 0 : size);
    }
    m_order.resize(m_books.size());
    std::iota(m_order.begin(), m_order.end(), size_t(0));
    // With one slot the books keep the order given; otherwise books of equal size do.
    if (m_slots.size() > 1)
        std::stable_sort(m_order.begin(), m_order.end(),
                         [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
}

CliBatch::~CliBatch() = default;

void CliBatch::Run(std::atomic<bool> &stopAsked)
{
    bool stopping = false;
    for (;;) {
        // The flag is cleared on each pass, but `stopping` stays set, so the engines are asked to
        // stop once.
        if (stopAsked.exchange(false) && !stopping) {
            stopping = true;
            m_console.Note("stopping: ending the step in progress...");
            for (const auto &slot : m_slots) {
                if (slot->book >= 0)
                    slot->engine.RequestStop();
            }
        }
        // Ended runs free their engines.
        bool busy = false;
        for (const auto &slot : m_slots) {
            if (slot->book < 0)
                continue;
            {
                std::lock_guard guard(m_mutex);
                if (!slot->ended) {
                    busy = true;
                    continue;
                }
                slot->ended = false;
            }
            // `ended` is set from inside a callback, so the worker may still be on its way out;
            // the engine must not be reused before this returns. It is called without m_mutex,
            // which callbacks also take.
            slot->engine.WaitForWorker();
            // Lets a book that waits for this one's PDF start, and must come before the slot
            // forgets its book.
            m_ended[size_t(slot->book)] = true;
            slot->book = -1;
        }
        for (const auto &slot : m_slots) {
            if (stopping || slot->book >= 0)
                continue;
            const int32_t book = NextBook();
            // If this slot finds no book, the slots after it would not either.
            if (book < 0)
                break;
            Start(*slot, book);
            busy = true;
        }
        // With nothing running, no book can still be held back by another, so a negative NextBook
        // means that none is left.
        if (!busy && (stopping || NextBook() < 0))
            break;
        // A run's end wakes this at once; a stop signal within a tenth of a second.
        std::unique_lock guard(m_mutex);
        // The condition is tested before sleeping too, so a run that ended since the scan above is
        // not missed.
        m_changed.wait_for(guard, std::chrono::milliseconds(100), [&] {
            for (const auto &slot : m_slots) {
                if (slot->ended)
                    return true;
            }
            return false;
        });
    }
    // Leaves books unstarted only after a stop; they are reported here because no engine ever had
    // them.
    for (size_t book = 0; book < m_books.size(); ++book) {
        if (!m_started[book])
            m_console.JobEnded(int32_t(book), JobState::Stopped, {}, {}, 0);
    }
}

// Takes the first book in starting order that is not held back. The earlier book need only have
// ended: one that failed or was skipped frees the next as well.
int32_t CliBatch::NextBook() const
{
    for (const size_t book : m_order) {
        const int32_t before = m_sameTarget[book];
        if (!m_started[book] && (before < 0 || m_ended[size_t(before)]))
            return int32_t(book);
    }
    return -1;
}

// The slot's fields are set before StartConversion, because callbacks may read them from then on.
void CliBatch::Start(Slot &slot, int32_t book)
{
    m_started[size_t(book)] = true;
    slot.book = book;
    slot.steps = 0;
    slot.announced = false;
    slot.started = std::chrono::steady_clock::now();
    slot.engine.ClearJobs();
    slot.engine.AddJob(m_books[size_t(book)].c_str());
    slot.engine.StartConversion();
}

int32_t CliBatch::OnStatus(void *data, int32_t event, int32_t /*index*/, int32_t value)
{
    auto &slot = *static_cast<Slot *>(data);
    return slot.batch->Handle(slot, StatusEvent(event), JobState(value));
}

// The return value answers TargetExists, where 1 replaces the PDF and 0 keeps it; the other events
// return 0. Each run has a single job, hence GetJob(0).
int32_t CliBatch::Handle(Slot &slot, StatusEvent event, JobState state)
{
    const int32_t book = slot.book;
    switch (event) {
    case StatusEvent::TargetExists: {
        // --overwrite replaces what was there before, never a PDF that another book
        // (Book.azw beside Book.mobi) has just been made into.
        const std::wstring target = slot.engine.GetJob(0).TargetPath;
        if (const int32_t madeBy = MadeInThisRun(target); madeBy >= 0) {
            m_console.TargetSkipped(book, ToUtf8(target), madeBy);
            return 0;
        }
        if (m_options.overwrite)
            return 1;
        m_console.TargetSkipped(book, ToUtf8(target));
        return 0;
    }
    case StatusEvent::RunStateChanged:
        if (state == JobState::Finished || state == JobState::Stopped) {
            std::lock_guard guard(m_mutex);
            slot.ended = true;
            m_changed.notify_all();
        }
        return 0;
    case StatusEvent::JobStateChanged:
        if (state == JobState::Processing) {
            // A book is converting from its first step on, once its PDF may be made: a book
            // that is skipped never starts, and the books are counted in the order they start.
            if (!std::exchange(slot.announced, true))
                m_console.JobStarted(book);
            ShowProgress(slot, false);
        } else if (state == JobState::Finished || state == JobState::Failed ||
                   state == JobState::Stopped) {
            // Whatever its outcome, the book's share of the run is done.
            ShowProgress(slot, true);
            const JobItem job = slot.engine.GetJob(0);
            const std::chrono::duration<double> took =
                std::chrono::steady_clock::now() - slot.started;
            m_console.JobEnded(book, state, ToUtf8(job.TargetPath),
                               ToUtf8(FailReasonLine(job.Reason, job.ReasonDetail)), took.count());
            // Failed and stopped books are not recorded, so they do not keep another book from
            // making the same PDF.
            if (state == JobState::Finished) {
                std::lock_guard guard(m_mutex);
                m_made.emplace_back(book, job.TargetPath);
            }
        }
        return 0;
    }
    return 0;
}

// An ended book moves from its slot's count to a full share in m_stepsDone, even if it failed
// early, so the total can still reach 100. With four books, one ended and one halfway, 1.5 of 4
// shares shows as 37.
void CliBatch::ShowProgress(Slot &slot, bool bookEnded)
{
    std::lock_guard guard(m_mutex);
    if (bookEnded) {
        m_stepsDone += QuilloraEng::kStepsPerJob;
        slot.steps = 0;
    } else {
        slot.steps = slot.engine.ProgressSteps.load();
    }
    int64_t steps = m_stepsDone;
    for (const auto &each : m_slots)
        steps += each->steps;
    const int64_t all = int64_t(QuilloraEng::kStepsPerJob) * int64_t(m_books.size());
    // Shown under the lock, so that the bar never goes back.
    m_console.Progress(int32_t(std::min<int64_t>(100, steps * 100 / all)));
}

// Takes m_mutex, which is not recursive, so the caller must not hold it. Equal text matches at
// once; otherwise the file system compares the two, and an error counts as different files.
int32_t CliBatch::MadeInThisRun(const std::wstring &target) const
{
    std::lock_guard guard(m_mutex);
    for (const auto &[book, made] : m_made) {
        std::error_code error;
        if (made == target || fs::equivalent(NativePath(made), NativePath(target), error))
            return book;
    }
    return -1;
}
