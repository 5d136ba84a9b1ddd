/*
 * Runs the conversion job engine against conversions that the tests script, and checks the exact
 * order of the notifications it sends. A run test queues jobs, installs a lambda as the
 * conversion, starts the worker thread and waits for it, then compares the text log, the job list
 * and the progress samples. The log is shared between the worker and a thread that asks for a
 * stop, so it is written under a mutex. Tests of stopping add a handshake between the two threads,
 * which makes the order of the log repeatable.
 */
#include "azwpdfeng.h"
#include "pathrules.h"
#include "quilloraeng.h"
#include "testsupport.h"
#include "textconv.h"

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// The array is indexed by the numeric value of JobState, so its order must stay that of the enum.
// A value outside 0 to 7 becomes "?", which shows up in the compared log instead of reading past
// the array.
const char *Name(int32_t state)
{
    static const char *const names[] = {"None",    "Waiting",  "Converting", "Stopping",
                                        "Stopped", "Finished", "Failed",     "Processing"};
    return state >= 0 && state < 8 ? names[state] : "?";
}

// An engine whose conversion the test decides, recording every notification
// as "run:State" or "<job>:State".
class ScriptedEngine : public QuilloraEng
{
public:
    // The worker calls the overrides and the Convert member of this class. It has to be gone
    // before they are destroyed, which is too late to arrange in the base destructor.
    ~ScriptedEngine() override { StopAndWait(); }

    const wchar_t *GetSourceExtensions() const override { return Extensions; }
    const wchar_t *GetTargetExtension() const override { return L"pdf"; }
    bool ConvertFile(const std::wstring &source, const std::wstring &target) override
    {
        // A scripted conversion reports no progress unless it calls Step itself. Without one, the
        // job makes kStepsPerJob steps and succeeds, flagging just step 0 as the first.
        if (Convert)
            return Convert(int(CurrentJob), source, target);
        for (int step = 0; step < kStepsPerJob; ++step)
            ProgressStep(step == 0);
        return true;
    }
    void Step(bool first) { ProgressStep(first); }
    void OnToolOutput(const char *) override {}
    // With FailLaunch set the base is not called, so no worker starts and the engine has to end
    // the run by itself.
    bool LaunchWorker() override { return FailLaunch ? false : QuilloraEng::LaunchWorker(); }

    // Expects an empty list, because each job must get its loop counter as index: Queue(2) puts
    // book0 at 0 and book1 at 1. A failed ASSERT leaves this helper, not the test that called it.
    void Queue(int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(AddJob(Native(L"C:\\in\\book" + std::to_wstring(i) + L".azw").c_str()), i);
    }

    // Starts a run and waits for its end.
    std::string Run()
    {
        // The callback must be in place before the start, or the opening "run:Converting" would be
        // missed. The log is not cleared here, so a second run on the same engine would append to
        // the first.
        Callback = &ScriptedEngine::OnStatus;
        CallbackData = this;
        StartConversion();
        WaitForWorker();
        std::lock_guard guard(m_mutex);
        return m_log.str();
    }

    std::string Log()
    {
        std::lock_guard guard(m_mutex);
        return m_log.str();
    }

    const wchar_t *Extensions = L"azw";
    std::function<bool(int job, const std::wstring &, const std::wstring &)> Convert;
    // What OnStatus returns when a target exists: 1 lets the job replace the file, 0 makes the
    // engine skip the job.
    int32_t TargetExistsAnswer = 0;
    bool FailLaunch = false;
    // The percentage at each Processing notification, without the samples at job ends that
    // StepsSeen also holds.
    std::vector<int32_t> ProgressSeen;
    // Steps done and percentage at each Processing and at each job's end.
    std::vector<std::pair<int32_t, int32_t>> StepsSeen;

private:
    // Static because the engine takes a plain function pointer; the data argument carries the
    // engine back in. A negative index stands for the run as a whole. The lock covers the whole
    // call, so an entry's prefix and its state name can't be split by another thread's
    // notification.
    static int32_t OnStatus(void *data, int32_t event, int32_t index, int32_t value)
    {
        auto *self = static_cast<ScriptedEngine *>(data);
        std::lock_guard guard(self->m_mutex);
        self->m_log << (index < 0 ? std::string("run") : std::to_string(index)) << ':';
        switch (StatusEvent(event)) {
        case StatusEvent::TargetExists:
            self->m_log << "TargetExists ";
            // The one event whose return value decides something; the state changes below return
            // 0.
            return self->TargetExistsAnswer;
        case StatusEvent::JobStateChanged:
            if (JobState(value) == JobState::Processing)
                self->ProgressSeen.push_back(self->ProgressValue);
            // With Waiting and Converting left out, what remains is Processing and the states that
            // end a job, the moments at which progress may have moved.
            if (JobState(value) != JobState::Waiting && JobState(value) != JobState::Converting)
                self->StepsSeen.emplace_back(self->ProgressSteps, self->ProgressValue);
            // A job's state is logged in the same form as the run's; the prefix already written
            // tells them apart.
            [[fallthrough]];
        case StatusEvent::RunStateChanged:
            self->m_log << Name(value) << ' ';
            return 0;
        }
        return 0;
    }

    // Guards m_log while the worker and a stopping thread both notify. The sample vectors are
    // filled under it too, but tests read them without it, once Run has waited for the worker.
    std::mutex m_mutex;
    std::ostringstream m_log;
};

// A run without jobs still passes through Converting and ends as Finished, not Stopped. No job is
// ever current, so CurrentJob is -1 afterwards.
TEST(JobEngine, EmptyListStartsAndFinishes)
{
    ScriptedEngine engine;
    EXPECT_EQ(engine.Run(), "run:Converting run:Finished ");
    EXPECT_EQ(engine.RunState, JobState::Finished);
    EXPECT_EQ(engine.CurrentJob, -1);
}

// The default conversion makes four steps, hence four Processing entries between Converting and
// Finished. The target is the source name with the new extension, placed in TargetFolder.
TEST(JobEngine, OneJobThatConverts)
{
    TempHome home;
    ScriptedEngine engine;
    engine.TargetFolder = Wide(home.Path());
    engine.Queue(1);
    EXPECT_EQ(engine.Run(), "run:Converting 0:Waiting 0:Converting 0:Processing 0:Processing "
                            "0:Processing 0:Processing 0:Finished run:Finished ");
    EXPECT_EQ(engine.GetJob(0).TargetPath, Wide(home.Path() / "book0.pdf"));
    EXPECT_EQ(engine.GetJob(0).State, JobState::Finished);
}

// With answer 0 the job ends as Stopped and the conversion is never called, yet the run still ends
// as Finished: skipping one job does not count as stopping the run.
TEST(JobEngine, ExistingTargetIsSkippedOrReplacedAsTheOwnerAnswers)
{
    for (int32_t answer : {0, 1}) {
        TempHome home;
        std::ofstream(home.Path() / "book0.pdf") << "old";
        ScriptedEngine engine;
        engine.TargetFolder = Wide(home.Path());
        engine.TargetExistsAnswer = answer;
        bool converted = false;
        engine.Convert = [&](int, const std::wstring &, const std::wstring &) {
            // The assignment yields true, so the lambda records the call and reports success at
            // once.
            return converted = true;
        };
        engine.Queue(1);
        const std::string log = engine.Run();
        if (answer == 1) {
            EXPECT_EQ(log, "run:Converting 0:Waiting 0:Converting 0:TargetExists 0:Finished "
                           "run:Finished ");
            EXPECT_TRUE(converted);
        } else {
            EXPECT_EQ(log, "run:Converting 0:Waiting 0:Converting 0:TargetExists 0:Stopped "
                           "run:Finished ");
            EXPECT_FALSE(converted);
        }
    }
}

TEST(JobEngine, ExistingTargetWithoutCallbackIsSkipped)
{
    TempHome home;
    std::ofstream(home.Path() / "book0.pdf") << "old";
    ScriptedEngine engine;
    engine.TargetFolder = Wide(home.Path());
    engine.Queue(1);
    // Started by hand because Run would install the callback. With nobody to ask, the engine acts
    // as if the answer were 0 and keeps the old file.
    engine.StartConversion();
    engine.WaitForWorker();
    EXPECT_EQ(engine.GetJob(0).State, JobState::Stopped);
    EXPECT_EQ(engine.RunState, JobState::Finished);
}

// A conversion that holds job `job` until the test has asked the run to stop.
struct StopDuringJob
{
    StopDuringJob(int job, bool completes) : job(job), completes(completes) {}

    int job;
    bool completes;
    // Guards reached and stopRequested. The worker sets the first and waits for the second; the
    // stopping thread does the reverse, and both use the one condition variable.
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool stopRequested = false;

    // Called on the worker thread for each job. Jobs other than the chosen one succeed at once;
    // the chosen one announces itself, waits for the stop to take effect and then for its
    // notification to be logged.
    bool operator()(ScriptedEngine &engine, int current)
    {
        if (current != job)
            return true;
        {
            std::lock_guard guard(mutex);
            reached = true;
        }
        changed.notify_all();
        while (engine.RunState == JobState::Converting)
            std::this_thread::yield();
        // RunState changes before RequestStop sends its notification; the job
        // ends only once that has been logged, or the order is left to chance.
        std::unique_lock guard(mutex);
        changed.wait(guard, [this] { return stopRequested; });
        // Returning true stands for a book that was finished in spite of the stop, false for one
        // that was broken off.
        return completes;
    }

    // Runs on a second thread. Waiting for reached makes the stop land inside the chosen job, not
    // before or after it. The predicate also covers the case that the worker has signalled before
    // this thread starts to wait.
    void WaitAndStop(ScriptedEngine &engine)
    {
        {
            std::unique_lock guard(mutex);
            changed.wait(guard, [this] { return reached; });
        }
        engine.RequestStop();
        {
            std::lock_guard guard(mutex);
            stopRequested = true;
        }
        changed.notify_all();
    }
};

// Job 0 is finished before the stop and job 1 is held during it. Jobs 2 and 3 then go from Waiting
// straight to Stopped without Converting. A job that returns false after a stop request counts as
// Stopped, not Failed.
TEST(JobEngine, StopWhileTheSecondOfFourJobsConverts)
{
    for (bool completes : {false, true}) {
        TempHome home;
        ScriptedEngine engine;
        engine.TargetFolder = Wide(home.Path());
        engine.Queue(4);
        StopDuringJob stop(1, completes);
        engine.Convert = [&](int job, const std::wstring &, const std::wstring &) {
            return stop(engine, job);
        };
        std::thread stopper([&] { stop.WaitAndStop(engine); });
        const std::string log = engine.Run();
        // The thread refers to locals of this loop pass, so it must be joined before they go out
        // of scope; destroying a thread that is still joinable would end the program.
        stopper.join();
        EXPECT_EQ(log, std::string("run:Converting 0:Waiting 1:Waiting 2:Waiting 3:Waiting "
                                   "0:Converting 0:Finished 1:Converting run:Stopping 1:") +
                           (completes ? "Finished" : "Stopped") +
                           " 2:Stopped 3:Stopped run:Stopped ");
    }
}

// No job is left for the stop to prevent and both books are finished, yet the run must report
// Stopped, because the request came while it was converting.
TEST(JobEngine, StopWhileTheLastJobConvertsEndsStoppedEvenIfItFinishes)
{
    TempHome home;
    ScriptedEngine engine;
    engine.TargetFolder = Wide(home.Path());
    engine.Queue(2);
    StopDuringJob stop(1, true);
    engine.Convert = [&](int job, const std::wstring &, const std::wstring &) {
        return stop(engine, job);
    };
    std::thread stopper([&] { stop.WaitAndStop(engine); });
    const std::string log = engine.Run();
    stopper.join();
    EXPECT_EQ(log, "run:Converting 0:Waiting 1:Waiting 0:Converting 0:Finished 1:Converting "
                   "run:Stopping 1:Finished run:Stopped ");
    EXPECT_EQ(engine.RunState, JobState::Stopped);
}

TEST(JobEngine, RequestStopOutsideARunDoesNothing)
{
    ScriptedEngine engine;
    // A lambda without captures converts to the plain function pointer that Callback needs.
    engine.Callback = [](void *, int32_t, int32_t, int32_t) -> int32_t {
        ADD_FAILURE() << "no notification expected";
        return 0;
    };
    // RunState is set by hand, with no worker behind it. In these four states a stop request must
    // neither change the state nor notify.
    for (JobState state :
         {JobState::None, JobState::Stopping, JobState::Stopped, JobState::Finished}) {
        engine.RunState = state;
        engine.RequestStop();
        EXPECT_EQ(engine.RunState, state);
    }
}

TEST(JobEngine, SupportedSources)
{
    ScriptedEngine engine;
    const std::pair<const wchar_t *, bool> cases[] = {
        {L"C:\\books\\novel.AZW", true},   {L"C:\\books\\novel.azw", true},
        {L"C:\\books\\novel", false},      {L"C:\\books\\novel.", false},
        {L"C:\\my.books\\novel", false},   {L"C:\\books\\novel.azw3", false},
        {L"C:\\books\\novel.mobi", false}, {L"novel.Azw", true},
    };
    // The whole extension has to match, letter case aside: "azw3" is not "azw", and a name without
    // an extension or with a bare final dot is refused. AddJob applies the same test and returns a
    // negative index on refusal.
    for (const auto &[path, supported] : cases) {
        EXPECT_EQ(engine.IsSupportedSource(path), supported)
            << testing::PrintToString(std::wstring(path));
        EXPECT_EQ(engine.AddJob(path) >= 0, supported);
    }
    // Three of the eight paths were accepted, so a refused path leaves no entry behind.
    EXPECT_EQ(engine.JobCount(), 3);

    // An empty list accepts any name, even one without a dot. An empty entry between two
    // semicolons does not have that effect, as the refusal of "a.prc" shows.
    engine.Extensions = L"";
    EXPECT_TRUE(engine.IsSupportedSource(L"no-dot-at-all"));
    engine.Extensions = L"mobi;;azw";
    EXPECT_TRUE(engine.IsSupportedSource(L"a.azw"));
    EXPECT_TRUE(engine.IsSupportedSource(L"a.MOBI"));
    EXPECT_FALSE(engine.IsSupportedSource(L"a.prc"));
}

TEST(AzwPdfEng, TakesEveryNameOfItsBooksInAnyCaseAndListsEachKindInItsFilter)
{
    AzwPdfEng engine;
    for (const wchar_t *path : {L"a.azw", L"A.AZW3", L"a.Mobi", L"a.PRC", L"C:\\my.books\\b.azw3"})
        EXPECT_TRUE(engine.IsSupportedSource(path)) << testing::PrintToString(std::wstring(path));
    // Just the last extension counts, so "a.azw.pdf" is out, and "azw3" without a dot is a bare
    // name.
    for (const wchar_t *path : {L"a.kfx", L"a.epub", L"a.azw4", L"a.azw.pdf", L"azw3", L"a.prc."})
        EXPECT_FALSE(engine.IsSupportedSource(path)) << testing::PrintToString(std::wstring(path));

    // The filter: description and patterns, pair by pair, up to an empty string.
    std::vector<std::pair<std::wstring, std::wstring>> entries;
    for (const wchar_t *text = engine.GetFilterText(); *text;) {
        const std::wstring description = text;
        // The extra 1 steps over the null that ends each string. After the last pair the pointer
        // rests on the closing empty string, which ends the loop.
        text += description.size() + 1;
        const std::wstring patterns = text;
        text += patterns.size() + 1;
        entries.emplace_back(description, patterns);
    }
    // One entry for every kind the engine takes, then one per kind, each description
    // showing its patterns.
    std::vector<std::wstring> kinds;
    std::wstring all;
    // The expected patterns come from the engine's own extension list, so the two can't drift
    // apart: "azw;mobi" would give the kinds "*.azw" and "*.mobi" and the joined "*.azw;*.mobi".
    std::wistringstream extensions(engine.GetSourceExtensions());
    for (std::wstring extension; std::getline(extensions, extension, L';');) {
        kinds.push_back(L"*." + extension);
        all += (all.empty() ? L"" : L";") + kinds.back();
    }
    // Has to be an ASSERT, since the loop below indexes kinds by the position in entries.
    ASSERT_EQ(entries.size(), kinds.size() + 1);
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].second, i == 0 ? all : kinds[i - 1]);
        EXPECT_TRUE(entries[i].first.ends_with(L" (" + entries[i].second + L")"))
            << testing::PrintToString(entries[i].first);
    }
}

// A folder's books: its regular files with a book's name, hidden ones too, in name order with
// letter case aside; never a folder, a FIFO or a book one folder deeper.
TEST(AzwPdfEng, ListsTheBooksOfAFolderInNameOrder)
{
    TempHome home;
    const fs::path folder = home.Path() / "books";
    // The folder itself bears a book's name, so it can be left out just because it is a folder,
    // and the book inside it because it lies deeper.
    fs::create_directories(folder / "inner.azw");
    std::ofstream(folder / "inner.azw" / "deeper.azw") << "book";
    for (const char *name : {"b.mobi", "A.azw3", ".hidden.azw", "a.azw", "notes.txt", "C.PRC"})
        std::ofstream(folder / name) << "book";
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((folder / "pipe.azw").c_str(), 0600), 0);
#endif
    AzwPdfEng engine;
    // The dot sorts before the letters, which puts the hidden file first. With case aside, "a.azw"
    // is a prefix of "A.azw3" and so comes before it.
    EXPECT_EQ(
        engine.BooksInFolder(Wide(folder)),
        (std::vector<std::wstring>{L".hidden.azw", L"a.azw", L"A.azw3", L"b.mobi", L"C.PRC"}));
    // A folder that doesn't exist gives an empty list, not an exception.
    EXPECT_TRUE(engine.BooksInFolder(Wide(home.Path() / "missing")).empty());
}

// Book.azw and Book.mobi beside each other both make Book.pdf. The second asks before it
// replaces the first, as for any existing PDF, though the first was only made in this run.
TEST(JobEngine, TwoBooksThatMakeOnePdfAskBeforeTheSecondReplacesTheFirst)
{
    for (int32_t answer : {0, 1}) {
        SCOPED_TRACE(answer);
        TempHome home;
        ScriptedEngine engine;
        engine.Extensions = L"azw;mobi";
        // Sends both targets to the folder of the sources, where they get the same name.
        engine.SaveInSourceFolder = 1;
        engine.TargetExistsAnswer = answer;
        for (const char *book : {"Book.azw", "Book.mobi"})
            ASSERT_GE(engine.AddJob(Wide(home.Path() / book).c_str()), 0);
        // Writes the source's name into the PDF, so its content later tells which book made it.
        // The books themselves need not exist for this.
        engine.Convert = [](int, const std::wstring &source, const std::wstring &target) {
            std::ofstream(std::filesystem::path(target)) << ToUtf8(NameOfPath(source));
            return true;
        };
        const std::string log = engine.Run();
        EXPECT_EQ(log, std::string("run:Converting 0:Waiting 1:Waiting 0:Converting 0:Finished "
                                   "1:Converting 1:TargetExists 1:") +
                           (answer == 1 ? "Finished" : "Stopped") + " run:Finished ");
        EXPECT_EQ(engine.GetJob(0).TargetPath, engine.GetJob(1).TargetPath);
        std::ifstream pdf(home.Path() / "Book.pdf");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(pdf), {}),
                  answer == 1 ? "Book.mobi" : "Book.azw");
    }
}

TEST(JobEngine, IndicesOutsideTheListAreHarmless)
{
    ScriptedEngine engine;
    engine.Queue(2);
    engine.Callback = [](void *, int32_t, int32_t, int32_t) -> int32_t {
        ADD_FAILURE() << "no notification expected";
        return 0;
    };
    // The two indices lie just outside the valid 0 and 1. Reading one gives an empty job in state
    // None; setting one is ignored without a notification.
    for (int32_t index : {-1, 2}) {
        const JobItem job = engine.GetJob(index);
        EXPECT_EQ(job.SourcePath, L"");
        EXPECT_EQ(job.TargetPath, L"");
        EXPECT_EQ(job.State, JobState::None);
        engine.SetJobState(index, JobState::Finished);
    }
    EXPECT_EQ(engine.GetJob(0).SourcePath, Native(L"C:\\in\\book0.azw"));
}

TEST(JobEngine, JobShareIsAWholeNumberOfPoints)
{
    // The share is 100 divided by the number of jobs, rounded down: 33 for three jobs and 0 for
    // 101.
    for (auto [jobs, share] : {std::pair{1, 100}, {3, 33}, {101, 0}}) {
        TempHome home;
        ScriptedEngine engine;
        engine.TargetFolder = Wide(home.Path());
        engine.Queue(jobs);
        std::vector<int32_t> shares;
        engine.Convert = [&](int, const std::wstring &, const std::wstring &) {
            shares.push_back(engine.JobShare);
            return true;
        };
        engine.Run();
        ASSERT_EQ(int(shares.size()), jobs);
        EXPECT_EQ(shares.front(), share);
    }
}

TEST(JobEngine, ProgressMovesAtEveryStepNeverBackAndEndsAt100)
{
    for (int jobs : {1, 3, 30, 250}) {
        SCOPED_TRACE(jobs);
        TempHome home;
        ScriptedEngine engine;
        engine.TargetFolder = Wide(home.Path());
        engine.Queue(jobs);
        // Every third book fails after two of its steps.
        engine.Convert = [&](int job, const std::wstring &, const std::wstring &) {
            // Jobs 2, 5, 8 and so on fail, so a run of one job has no failure.
            const int steps = job % 3 == 2 ? 2 : 4;
            for (int step = 0; step < steps; ++step)
                engine.Step(step == 0);
            return steps == 4;
        };
        engine.Run();

        int moves = 0;
        // Compares each sample with the one before. Moves are counted in steps, not in percent,
        // because with 250 jobs many steps leave the percentage as it was.
        for (size_t i = 1; i < engine.StepsSeen.size(); ++i) {
            const auto [before, percentBefore] = engine.StepsSeen[i - 1];
            const auto [after, percent] = engine.StepsSeen[i];
            EXPECT_GE(after, before);
            EXPECT_GE(percent, percentBefore);
            moves += after > before;
        }
        // Every step after the first moved it, and so did each failed book's
        // end, past its two missing steps.
        int expected = -1;
        // The count starts at -1 because the first sample has none before it. Three jobs give -1 +
        // 4 + 4 + 3 = 10: the failed one makes two steps and one jump over the missing two.
        for (int job = 0; job < jobs; ++job)
            expected += job % 3 == 2 ? 2 + 1 : 4;
        EXPECT_EQ(moves, expected);
        // Failed books count in full too, so 250 jobs end at 1000 steps and 100 percent.
        EXPECT_EQ(engine.StepsSeen.back(), std::make_pair(4 * jobs, 100));
        if (jobs == 1) {
            EXPECT_EQ(engine.ProgressSeen, (std::vector<int32_t>{25, 50, 75, 100}));
        }
    }
}

TEST(JobEngine, AJobWhoseTargetCannotBeFormedFailsAndTheRunGoesOn)
{
    TempHome home;
    ScriptedEngine engine;
    engine.TargetFolder = Wide(home.Path());
    engine.Queue(1);
    // A name longer than any path the platform allows.
    ASSERT_EQ(engine.AddJob((std::wstring(5000, L'n') + L".azw").c_str()), 1);
    ASSERT_EQ(engine.AddJob(Native(L"C:\\in\\last.azw").c_str()), 2);
    engine.Convert = [](int, const std::wstring &, const std::wstring &) { return true; };
    // The overlong name is accepted into the list, since its extension fits; it fails only when
    // its turn comes, and job 2 still converts.
    EXPECT_EQ(engine.Run(), "run:Converting 0:Waiting 1:Waiting 2:Waiting 0:Converting 0:Finished "
                            "1:Converting 1:Failed 2:Converting 2:Finished run:Finished ");
}

// The jobs go straight to Failed without having been Waiting, and the run ends as Stopped. Run
// returning at all shows that waiting without a worker does not hang.
TEST(JobEngine, AWorkerThatCannotBeMadeStillEndsTheRun)
{
    ScriptedEngine engine;
    engine.Queue(2);
    engine.FailLaunch = true;
    EXPECT_EQ(engine.Run(), "run:Converting 0:Failed 1:Failed run:Stopped ");
    EXPECT_EQ(engine.RunState, JobState::Stopped);
}

TEST(JobEngine, TargetsFollowTheOutputChoiceInForceWhenTheJobIsReached)
{
    TempHome home;
    ScriptedEngine engine;
    engine.Queue(1);
    // Set after the job was queued, and it wins over TargetFolder. The target is worked out when
    // the job is reached, not when it is added.
    engine.SaveInSourceFolder = 1;
    engine.TargetFolder = Wide(home.Path());
    engine.Convert = [](int, const std::wstring &, const std::wstring &) { return true; };
    engine.Run();
    EXPECT_EQ(engine.GetJob(0).TargetPath, Native(L"C:\\in\\book0.pdf"));
}

TEST(JobEngine, DestroyingAnEngineDuringARunWaitsForItsWorker)
{
    // Both flags live outside the inner scope, because the worker may write to them until the
    // engine's destructor has returned.
    std::atomic<bool> entered{false};
    std::atomic<bool> returned{false};
    {
        ScriptedEngine engine;
        engine.Queue(3);
        engine.Convert = [&](int, const std::wstring &, const std::wstring &) {
            entered = true;
            while (engine.RunState == JobState::Converting)
                std::this_thread::yield();
            returned = true;
            return false;
        };
        engine.StartConversion();
        // Leaving the scope earlier could destroy the engine before the conversion had begun, and
        // the test would prove nothing.
        while (!entered)
            std::this_thread::yield();
    }
    // The destructor asked the worker to stop and waited for it.
    EXPECT_TRUE(returned);
}

} // namespace
