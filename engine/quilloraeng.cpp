/*
 * Runs a queue of conversion jobs on one worker thread and reports each change of state through
 * the owner's callback. StartConversion launches RunJobs, which takes the jobs in index order,
 * works out each target, hands the pair to the derived class's ConvertFile and records how the job
 * ended. RunState is the shared signal: a stop only moves it from Converting to Stopping, and the
 * worker notices at its next check. Lock covers the job list, while the separate hold lock and its
 * condition variable let the owner pause the worker between steps.
 */
#include "quilloraeng.h"

#include "pathrules.h"

#include <algorithm>
#include <string_view>
#include <system_error>

namespace {

// Changes A to Z only, whatever the locale; any other character, accented capitals included, comes
// back as it was.
wchar_t AsciiLower(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c;
}

} // namespace

QuilloraEng::QuilloraEng() = default;

QuilloraEng::~QuilloraEng()
{
    // The worker has to be gone before the list is emptied, because RunJobs reaches into Jobs by
    // index.
    StopAndWait();
    ClearJobs();
}

void QuilloraEng::StopAndWait()
{
    JobState converting = JobState::Converting;
    // The exchange succeeds only while a run is converting, so a run already Finished or Stopped
    // keeps its state. The wake that follows is needed because a worker waiting on a hold would
    // otherwise never end, and the join would block.
    RunState.compare_exchange_strong(converting, JobState::Stopping);
    WakeHeldWorker();
    WaitForWorker();
}

std::vector<std::wstring> QuilloraEng::SourceExtensions() const
{
    std::vector<std::wstring> extensions;
    const std::wstring_view all = GetSourceExtensions();
    for (size_t start = 0; start < all.size();) {
        // For the last piece find gives npos, which is cut to the length; otherwise end + 1 would
        // wrap to 0 and the loop would start over. Empty pieces are dropped: "a;;b" gives "a" and
        // "b".
        const size_t end = std::min(all.find(L';', start), all.size());
        if (end > start)
            extensions.emplace_back(all.substr(start, end - start));
        start = end + 1;
    }
    return extensions;
}

bool QuilloraEng::IsSupportedSource(const std::wstring &path) const
{
    const std::vector<std::wstring> extensions = SourceExtensions();
    if (extensions.empty())
        return true;
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || dot + 1 == path.size())
        return false;
    // Only the path's extension is lowered, so the list has to be lower case already: "Book.PRC"
    // matches "prc".
    std::wstring extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), AsciiLower);
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

std::vector<std::wstring> QuilloraEng::BooksInFolder(const std::wstring &folder) const
{
    std::vector<std::wstring> books;
    for (std::wstring &name : platform::FolderEntries(folder)) {
        if (IsSupportedSource(name) &&
            platform::KindOf(folder + platform::kSeparator + name) == platform::FileKind::Regular)
            books.push_back(std::move(name));
    }
    // Name order as people read it: letter case aside, then byte for byte.
    const auto folded = [](std::wstring name) {
        std::transform(name.begin(), name.end(), name.begin(), AsciiLower);
        return name;
    };
    std::sort(books.begin(), books.end(), [&](const std::wstring &a, const std::wstring &b) {
        const std::wstring foldedA = folded(a);
        const std::wstring foldedB = folded(b);
        // Names that differ only in case fall back to the plain comparison, so their order doesn't
        // depend on how the folder was listed.
        return foldedA != foldedB ? foldedA < foldedB : a < b;
    });
    return books;
}

int32_t QuilloraEng::AddJob(const wchar_t *path)
{
    // The null test comes first because a std::wstring cannot be built from a null pointer.
    if (!path || !IsSupportedSource(path))
        return -1;
    auto job = std::make_unique<JobItem>();
    job->SourcePath = path;
    std::lock_guard guard(Lock);
    Jobs.push_back(std::move(job));
    // Read under the same lock as the insertion, so the index belongs to this job; it holds until
    // ClearJobs.
    return int32_t(Jobs.size()) - 1;
}

JobItem QuilloraEng::GetJob(int32_t index) const
{
    std::lock_guard guard(Lock);
    if (index < 0 || size_t(index) >= Jobs.size())
        return {};
    // A copy, so the caller can read it after the lock is released.
    return *Jobs[size_t(index)];
}

int32_t QuilloraEng::JobCount() const
{
    std::lock_guard guard(Lock);
    return int32_t(Jobs.size());
}

void QuilloraEng::SetJobState(int32_t index, JobState state)
{
    {
        std::lock_guard guard(Lock);
        if (index < 0 || size_t(index) >= Jobs.size())
            return;
        Jobs[size_t(index)]->State = state;
    }
    // Sent after the lock is released: the callback may call GetJob, which takes the same
    // non-recursive mutex.
    Notify(StatusEvent::JobStateChanged, index, int32_t(state));
}

void QuilloraEng::SetJobReason(int32_t index, FailReason reason, const std::wstring &detail)
{
    std::lock_guard guard(Lock);
    if (index < 0 || size_t(index) >= Jobs.size())
        return;
    Jobs[size_t(index)]->Reason = reason;
    Jobs[size_t(index)]->ReasonDetail = detail;
}

void QuilloraEng::ClearJobs()
{
    // Only for idle times; the lock costs nothing then and keeps GetJob safe.
    std::lock_guard guard(Lock);
    Jobs.clear();
}

int32_t QuilloraEng::Notify(StatusEvent event, int32_t index, int32_t value)
{
    return Callback ? Callback(CallbackData, int32_t(event), index, value) : 0;
}

bool QuilloraEng::StartConversion()
{
    // The previous worker has at most its last steps left; it must be gone
    // before a new one may start.
    WaitForWorker();
    // Set before the thread exists, since the worker leaves its job loop as soon as it sees any
    // state but Converting.
    RunState = JobState::Converting;
    Notify(StatusEvent::RunStateChanged, -1, int32_t(JobState::Converting));
    if (!LaunchWorker())
        AbandonRun();
    return true;
}

bool QuilloraEng::LaunchWorker()
{
    try {
        WorkerThread = std::thread([this] { RunJobs(); });
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

void QuilloraEng::AbandonRun()
{
    for (int32_t i = 0, count = JobCount(); i < count; ++i) {
        SetJobReason(i, FailReason::ConversionFailed);
        SetJobState(i, JobState::Failed);
    }
    RunState = JobState::Stopped;
    Notify(StatusEvent::RunStateChanged, -1, int32_t(JobState::Stopped));
}

void QuilloraEng::RequestStop()
{
    JobState converting = JobState::Converting;
    // Only the request that makes the change notifies; a repeated one finds Stopping and does
    // nothing.
    if (RunState.compare_exchange_strong(converting, JobState::Stopping)) {
        Notify(StatusEvent::RunStateChanged, -1, int32_t(JobState::Stopping));
        WakeHeldWorker();
    }
}

void QuilloraEng::HoldWorker(bool hold)
{
    {
        std::lock_guard guard(m_holdLock);
        m_held = hold;
    }
    m_holdChanged.notify_all();
}

void QuilloraEng::WakeHeldWorker()
{
    // RunState is not changed under the hold's lock: taking it once makes
    // sure that a worker which saw the old state is already waiting.
    {
        std::lock_guard guard(m_holdLock);
    }
    m_holdChanged.notify_all();
}

bool QuilloraEng::WaitWhileHeld()
{
    const auto converting = [this] { return RunState == JobState::Converting; };
    std::unique_lock guard(m_holdLock);
    if (m_held && converting()) {
        m_waitingOnHold = true;
        // Rechecks both conditions after each wake, so a spurious one doesn't release the worker.
        // The result is read afresh afterwards, as a stop may be what ended the wait.
        m_holdChanged.wait(guard, [&] { return !m_held || !converting(); });
        m_waitingOnHold = false;
    }
    return converting();
}

void QuilloraEng::WaitForWorker()
{
    // A thread cannot join itself, so a call from the worker returns at once, as does one with no
    // thread left to join.
    if (WorkerThread.joinable() && WorkerThread.get_id() != std::this_thread::get_id())
        WorkerThread.join();
}

void QuilloraEng::ProgressStep(bool first)
{
    // A stop decided while the worker was held leaves this step unannounced;
    // the recipe's own look at RunState ends the conversion.
    if (!WaitWhileHeld())
        return;
    const int32_t job = CurrentJob;
    // The first step is computed from the job's index: job 2 starts at 2 * 4 + 1 = 9, and its next
    // step is 10.
    SetProgressSteps(first ? job * kStepsPerJob + 1 : ProgressSteps + 1);
    SetJobState(job, JobState::Processing);
}

void QuilloraEng::SetProgressSteps(int32_t steps)
{
    const int64_t all = ProgressStepCount();
    // 64-bit, so that done * 100 cannot overflow. With 3 jobs there are 12 steps, and 5 done give
    // 500 / 12 = 41 percent.
    const int64_t done = std::clamp<int64_t>(steps, 0, all);
    ProgressSteps = int32_t(done);
    ProgressValue = all > 0 ? int32_t(done * 100 / all) : 0;
}

void QuilloraEng::RunJobs()
{
    const int32_t count = JobCount();
    for (int32_t i = 0; i < count; ++i) {
        // Clears what an earlier run left, so that a reason found after ConvertFile was recorded
        // during this run.
        SetJobReason(i, FailReason::None);
        SetJobState(i, JobState::Waiting);
    }
    ProgressBase = 0;
    SetProgressSteps(0);
    // A job's end, whatever it is, brings the progress to that job's last step.
    const auto endJob = [this](int32_t job, JobState state) {
        SetProgressSteps((job + 1) * kStepsPerJob);
        SetJobState(job, state);
    };

    for (int32_t i = 0; i < count; ++i) {
        if (!WaitWhileHeld())
            break;
        std::wstring source;
        std::wstring target;
        {
            // Source and target are copied out under the lock, so the long conversion runs without
            // holding it.
            std::lock_guard guard(Lock);
            JobShare = 100 / count;
            JobItem &job = *Jobs[size_t(i)];
            source = job.SourcePath;
            target = MakeTargetPath(*this, SaveInSourceFolder ? FolderOfPath(source) : TargetFolder,
                                    source);
            job.TargetPath = target;
        }
        CurrentJob = i;
        SetJobState(i, JobState::Converting);

        // A target path too long for the platform cannot be written: the job
        // fails and the run goes on.
        if (target.empty()) {
            // A job cut short once a stop is under way counts as Stopped and gets no failure
            // reason.
            const bool failed = RunState == JobState::Converting;
            if (failed)
                SetJobReason(i, FailReason::TargetNotWritable);
            endJob(i, failed ? JobState::Failed : JobState::Stopped);
            continue;
        }
        // Only a regular file is a PDF to ask about; a FIFO or a device is never opened.
        const platform::FileKind existing = platform::KindOf(target);
        if (existing == platform::FileKind::Special || existing == platform::FileKind::Folder) {
            const bool failed = RunState == JobState::Converting;
            if (failed)
                SetJobReason(i, FailReason::TargetNotAFile, target);
            endJob(i, failed ? JobState::Failed : JobState::Stopped);
            continue;
        }
        // Only an answer of exactly 1 lets the conversion go on. Without a callback Notify gives
        // 0, so an existing target is left alone and the job ends as Stopped, while the run moves
        // on to the next.
        if (existing == platform::FileKind::Regular &&
            (!WaitWhileHeld() || Notify(StatusEvent::TargetExists, i, 0) != 1)) {
            endJob(i, JobState::Stopped);
            continue;
        }
        const bool converted = ConvertFile(source, target);
        const bool failed = !converted && RunState == JobState::Converting;
        // Every failure has a reason for the owner to show, if only a general one.
        if (failed && GetJob(i).Reason == FailReason::None)
            SetJobReason(i, FailReason::ConversionFailed);
        // A conversion that succeeded stays Finished even if a stop arrived meanwhile.
        endJob(i, converted ? JobState::Finished : failed ? JobState::Failed : JobState::Stopped);
    }

    if (RunState == JobState::Converting) {
        RunState = JobState::Finished;
        Notify(StatusEvent::RunStateChanged, -1, int32_t(JobState::Finished));
    } else {
        // Jobs the loop never reached are still Waiting; they are closed here before the run
        // itself is announced as Stopped.
        for (int32_t i = 0; i < count; ++i) {
            if (GetJob(i).State == JobState::Waiting)
                SetJobState(i, JobState::Stopped);
        }
        RunState = JobState::Stopped;
        Notify(StatusEvent::RunStateChanged, -1, int32_t(JobState::Stopped));
    }
    CurrentJob = -1;
}
