// The owner's hold on the worker while it asks the user whether to stop.
#include "quilloraeng.h"
#include "testsupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

const char *Name(int32_t state)
{
    static const char *const names[] = {"None",    "Waiting",  "Converting", "Stopping",
                                        "Stopped", "Finished", "Failed",     "Processing"};
    return state >= 0 && state < 8 ? names[state] : "?";
}

// Where the owner's hold catches the worker of a two-job run.
enum class HoldAt { FirstJob, TargetQuestion, SecondStep };
// What the owner does once the worker is held.
enum class Answer { GoOn, Stop, Destroy };

// Every notification as "run:State" or "<job>:State", kept apart from the
// engine so that it outlives one that is destroyed.
struct Recorder
{
    std::mutex mutex;
    std::ostringstream log;
    HoldAt holdAt = HoldAt::FirstJob;

    std::string Log()
    {
        std::lock_guard guard(mutex);
        return log.str();
    }
};

// Two steps per book, each behind a step boundary, as the recipe has them.
class HeldEngine : public QuilloraEng
{
public:
    explicit HeldEngine(Recorder &recorder) : m_recorder(recorder) {}
    ~HeldEngine() override { StopAndWait(); }

    const wchar_t *GetSourceExtensions() const override { return L"azw"; }
    const wchar_t *GetTargetExtension() const override { return L"pdf"; }
    bool ConvertFile(const std::wstring &, const std::wstring &) override
    {
        for (int step = 0; step < 2; ++step) {
            if (!WaitWhileHeld())
                return false;
            SetJobState(CurrentJob, JobState::Processing);
            // Stop pressed while the first step of the first book runs.
            if (m_recorder.holdAt == HoldAt::SecondStep && CurrentJob == 0 && step == 0)
                HoldWorker(true);
        }
        return true;
    }
    void OnToolOutput(const char *) override {}

    void Start(const std::filesystem::path &folder)
    {
        TargetFolder = Wide(folder);
        for (const wchar_t *book : {L"C:\\in\\book0.azw", L"C:\\in\\book1.azw"})
            AddJob(Native(book).c_str());
        Callback = &HeldEngine::OnStatus;
        CallbackData = this;
        if (m_recorder.holdAt == HoldAt::FirstJob)
            HoldWorker(true);
        StartConversion();
    }

private:
    static int32_t OnStatus(void *data, int32_t event, int32_t index, int32_t value)
    {
        auto *self = static_cast<HeldEngine *>(data);
        {
            std::lock_guard guard(self->m_recorder.mutex);
            self->m_recorder.log << (index < 0 ? std::string("run") : std::to_string(index)) << ':'
                                 << (StatusEvent(event) == StatusEvent::TargetExists
                                         ? "TargetExists"
                                         : Name(value))
                                 << ' ';
        }
        // Stop pressed just as the first book is reached.
        if (self->m_recorder.holdAt == HoldAt::TargetQuestion && index == 0 &&
            StatusEvent(event) == StatusEvent::JobStateChanged &&
            JobState(value) == JobState::Converting)
            self->HoldWorker(true);
        return StatusEvent(event) == StatusEvent::TargetExists ? 1 : 0;
    }

    Recorder &m_recorder;
};

void AwaitHeld(const HeldEngine &engine)
{
    while (!engine.IsWorkerHeld())
        std::this_thread::yield();
}

} // namespace

TEST(WorkerHold, TheWorkerWaitsAtItsNextStepUntilTheOwnerAnswers)
{
    const std::string waiting = "run:Converting 0:Waiting 1:Waiting ";
    const std::string secondBook =
        "1:Converting 1:Processing 1:Processing 1:Finished run:Finished ";
    const std::string stopped = "0:Stopped 1:Stopped run:Stopped ";
    struct Case
    {
        HoldAt at;
        std::string held;
        std::string goneOn;
    };
    const Case cases[] = {
        {HoldAt::FirstJob, waiting,
         "0:Converting 0:Processing 0:Processing 0:Finished " + secondBook},
        // The question about the existing target waits too.
        {HoldAt::TargetQuestion, waiting + "0:Converting ",
         "0:TargetExists 0:Processing 0:Processing 0:Finished " + secondBook},
        {HoldAt::SecondStep, waiting + "0:Converting 0:Processing ",
         "0:Processing 0:Finished " + secondBook},
    };
    for (const Case &c : cases) {
        for (Answer answer : {Answer::GoOn, Answer::Stop, Answer::Destroy}) {
            SCOPED_TRACE(int(c.at) * 10 + int(answer));
            TempHome home;
            if (c.at == HoldAt::TargetQuestion)
                std::ofstream(home.Path() / "book0.pdf") << "old";
            Recorder recorder;
            recorder.holdAt = c.at;
            {
                HeldEngine engine(recorder);
                engine.Start(home.Path());
                AwaitHeld(engine);
                EXPECT_EQ(recorder.Log(), c.held);
                if (answer == Answer::GoOn)
                    engine.HoldWorker(false);
                else if (answer == Answer::Stop)
                    engine.RequestStop();
                // Destroy: the engine goes while its worker is held.
                if (answer != Answer::Destroy)
                    engine.WaitForWorker();
            }
            const std::string expected = answer == Answer::GoOn ? c.held + c.goneOn
                                         : answer == Answer::Stop
                                             ? c.held + "run:Stopping " + stopped
                                             : c.held + stopped;
            EXPECT_EQ(recorder.Log(), expected);
        }
    }
}
