#pragma once

#include "jobtypes.h"
#include "platform.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class RunClaim;

// The job engine: a list of conversion jobs, converted one after another on a
// worker thread of its own. A derived class names the file types and converts
// one file; the owner learns of every change through the StatusCallback.
//
// The owner's order: while no run is active, ClearJobs, AddJob for each file,
// set TargetFolder, SaveInSourceFolder, Callback and CallbackData; then
// StartConversion. During the run only GetJob, RequestStop and the progress
// members may be used. The run is over with RunStateChanged Stopped or
// Finished.
class QuilloraEng
{
public:
    QuilloraEng();
    // Stops and waits for a worker that is still running (see StopAndWait).
    virtual ~QuilloraEng();

    QuilloraEng(const QuilloraEng &) = delete;
    QuilloraEng &operator=(const QuilloraEng &) = delete;

    // Accepted source extensions: lower case, no dots, ";"-separated; empty
    // accepts every path.
    virtual const wchar_t *GetSourceExtensions() const = 0;
    virtual const wchar_t *GetTargetExtension() const = 0;
    // Converts one file on the worker thread; true when the target was written.
    virtual bool ConvertFile(const std::wstring &sourcePath, const std::wstring &targetPath) = 0;
    // Each piece of a running tool's output, NUL-terminated, at most 4096 bytes.
    virtual void OnToolOutput(const char *text) = 0;

    int32_t AddJob(const wchar_t *path);
    // GetSourceExtensions one by one.
    std::vector<std::wstring> SourceExtensions() const;
    bool IsSupportedSource(const std::wstring &path) const;
    // The names of the books directly inside a folder: its regular files (hidden ones too,
    // links followed) that IsSupportedSource takes, in name order with letter case aside.
    // Empty when the folder cannot be read.
    std::vector<std::wstring> BooksInFolder(const std::wstring &folder) const;
    JobItem GetJob(int32_t index) const;
    int32_t JobCount() const;
    void SetJobState(int32_t index, JobState state);
    // Records why a job fails, before its Failed state is set; no notification.
    void SetJobReason(int32_t index, FailReason reason, const std::wstring &detail = {});
    void ClearJobs();

    bool StartConversion();
    void RequestStop();
    // Blocks until the worker of the last run has ended; never call it from
    // the worker itself (from inside the callback).
    void WaitForWorker();
    // Asks a running run to stop, without a notification, and waits for its
    // worker. The destructor of every concrete engine calls it first, so that
    // the worker never runs on in a half-destroyed object.
    void StopAndWait();

    // The owner holds the worker while it asks the user whether to stop: the
    // worker then waits at its next step boundary (before a new job, a new
    // conversion step or the question about an existing target) until the
    // hold is lifted or the run stops. A stop always gets through.
    void HoldWorker(bool hold);
    // Whether the worker is waiting on the hold now.
    bool IsWorkerHeld() const { return m_waitingOnHold; }
    // A step boundary, on the worker's thread only (the callback may use it):
    // waits while the worker is held; true when the run goes on.
    bool WaitWhileHeld();

    // Runs one tool and waits for it. A stop request ends the tool and all it
    // started before this returns false.
    bool RunTool(const std::wstring &command);
    // Of the last RunTool: whether its script could be written (a tool that
    // did not start without one was not missing), and the tool's exit status
    // where the platform passes it on.
    bool LastScriptWritten = false;
    std::optional<int> LastExitCode;
    // Writes the tool's script under the claimed name; its path, or empty.
    std::wstring WriteBatchFile(const std::wstring &command, const RunClaim &claim);
    // Passes on the output that is there; true when it stopped early and more
    // may be waiting.
    bool ReadToolOutput();

    // Progress of the run. ProgressSteps drives the window's bar and the
    // command line's count: each job moves it in kStepsPerJob steps, and a job
    // that ends early counts as all its steps done, so that it only ever moves
    // on. ProgressValue is the percentage of the run's steps done. JobShare
    // (a job's whole points of 100) and ProgressBase (where the owner's bar
    // stood when the job began, which the owner writes) are kept for owners
    // that count in percentages; nothing here reads them, and with more than
    // 100 jobs a share of whole points is 0, which is why the steps lead.
    static constexpr int32_t kStepsPerJob = 4;
    std::atomic<int32_t> JobShare{0};
    std::atomic<int32_t> ProgressValue{0};
    std::atomic<int32_t> ProgressBase{0};
    std::atomic<int32_t> ProgressSteps{0};
    // Steps of a run over the jobs queued now.
    int32_t ProgressStepCount() const { return kStepsPerJob * JobCount(); }

    mutable std::mutex Lock; // guards Jobs and every JobItem; never held across a notification
    std::thread WorkerThread;

    // The pipes of the tool being run; they belong to that one tool run.
    platform::PipeHandle ChildStdinRead = platform::kNoPipe;
    platform::PipeHandle ChildStdinWrite = platform::kNoPipe;
    platform::PipeHandle ChildStdoutRead = platform::kNoPipe;
    platform::PipeHandle ChildStdoutWrite = platform::kNoPipe;

    std::atomic<JobState> RunState{JobState::None};
    std::atomic<int32_t> CurrentJob{-1};

    // Written by the owner only while no run is active.
    std::wstring TargetFolder;
    int32_t SaveInSourceFolder = 0;
    StatusCallback Callback = nullptr;
    void *CallbackData = nullptr;

    std::vector<std::unique_ptr<JobItem>> Jobs;

protected:
    // Starts the worker thread running RunJobs; false if it cannot be made.
    virtual bool LaunchWorker();
    // Ends a run whose worker could not be made: its jobs fail and the run stops.
    void AbandonRun();
    void RunJobs();
    // One of the current job's kStepsPerJob progress steps, announced to the
    // owner as Processing; the first of the job or the next.
    void ProgressStep(bool first);
    // Sets the steps done in the run and the percentage from them.
    void SetProgressSteps(int32_t steps);

private:
    int32_t Notify(StatusEvent event, int32_t index, int32_t value);
    void ClosePipes();
    // Lets a held worker see that the run is stopping.
    void WakeHeldWorker();

    std::unique_ptr<platform::ToolProcess> m_tool; // the tool being run, if any

    std::mutex m_holdLock;
    std::condition_variable m_holdChanged;
    bool m_held = false; // guarded by m_holdLock
    std::atomic<bool> m_waitingOnHold{false};
};
