// tarnwick-cli: converts e-books (.azw, .azw3, .mobi, .prc) to PDF from the
// command line, on the same engine as the window program.

#include "azwpdfeng.h"
#include "cliarguments.h"
#include "cliconsole.h"
#include "coptions.h"
#include "platform.h"
#include "runclaim.h"
#include "textconv.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <sstream>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Ctrl-C, and on POSIX also the end of the session (SIGHUP) or a request to
// end (SIGTERM): each stops the run as a Ctrl-C does.
#ifdef SIGHUP
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
#else
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGBREAK};
#endif

std::atomic<int> g_signal{0};         // the first stop signal, 0 before it
std::atomic<bool> g_stopAsked{false}; // the run has still to be told

extern "C" void OnStopSignal(int signal)
{
    int none = 0;
    g_signal.compare_exchange_strong(none, signal);
    g_stopAsked = true;
    // A second one ends the program at once; the next start clears away what
    // the run leaves.
    for (int each : kStopSignals)
        std::signal(each, SIG_DFL);
}

void CatchStopSignals()
{
    for (int each : kStopSignals)
        std::signal(each, &OnStopSignal);
}

std::wstring WideArgument(const std::string &text)
{
    return FromUtf8(text).value_or(std::wstring(text.begin(), text.end()));
}

fs::path NativePath(const std::wstring &path)
{
#ifdef _WIN32
    return fs::path(path);
#else
    return fs::path(ToUtf8(path));
#endif
}

// ".azw, .azw3, .mobi, .prc": the names of books, as the engine knows them.
std::string BookKinds(const QuilloraEng &engine)
{
    std::string kinds;
    std::istringstream extensions(ToUtf8(engine.GetSourceExtensions()));
    for (std::string extension; std::getline(extensions, extension, ';');) {
        if (!extension.empty())
            kinds += (kinds.empty() ? "." : ", .") + extension;
    }
    return kinds;
}

// Books of a folder: the files directly inside it that the engine takes, in
// name order.
std::vector<fs::path> BooksInFolder(const QuilloraEng &engine, const fs::path &folder)
{
    std::vector<fs::path> books;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(folder, error)) {
        std::error_code ignored;
        if (entry.is_regular_file(ignored) &&
            engine.IsSupportedSource(WideArgument(entry.path().filename().string())))
            books.push_back(entry.path());
    }
    std::sort(books.begin(), books.end());
    return books;
}

class CliRun
{
public:
    CliRun(AzwPdfEng &engine, CliConsole &console, bool overwrite)
        : m_engine(engine), m_console(console), m_overwrite(overwrite)
    {
        engine.Callback = &CliRun::OnStatus;
        engine.CallbackData = this;
    }

    // Runs the queued jobs to their end; a stop signal asks the engine to
    // stop, which ends the running tool.
    void Run()
    {
        m_engine.StartConversion();
        std::unique_lock guard(m_mutex);
        while (!m_ended) {
            if (g_stopAsked.exchange(false)) {
                guard.unlock();
                m_console.Note("stopping: ending the step in progress...");
                m_engine.RequestStop();
                guard.lock();
            }
            m_changed.wait_for(guard, std::chrono::milliseconds(100));
        }
        guard.unlock();
        m_engine.WaitForWorker();
        m_console.Finish();
    }

private:
    static int32_t OnStatus(void *data, int32_t event, int32_t index, int32_t value)
    {
        return static_cast<CliRun *>(data)->Handle(StatusEvent(event), index, JobState(value));
    }

    int32_t Handle(StatusEvent event, int32_t index, JobState state)
    {
        const auto target = [&] { return ToUtf8(m_engine.GetJob(index).TargetPath); };
        switch (event) {
        case StatusEvent::TargetExists: {
            // --overwrite replaces what was there before, never a PDF that another book
            // (Book.azw beside Book.mobi) has just been made into.
            const std::wstring path = m_engine.GetJob(index).TargetPath;
            if (const int32_t madeBy = MadeInThisRun(path); madeBy >= 0) {
                m_console.TargetSkipped(index, target(), madeBy);
                return 0;
            }
            if (m_overwrite)
                return 1;
            m_console.TargetSkipped(index, target());
            return 0;
        }
        case StatusEvent::RunStateChanged:
            if (state == JobState::Finished || state == JobState::Stopped) {
                std::lock_guard guard(m_mutex);
                m_ended = true;
                m_changed.notify_all();
            }
            return 0;
        case StatusEvent::JobStateChanged:
            if (state == JobState::Converting)
                m_console.JobStarted(index);
            else if (state == JobState::Processing)
                m_console.Progress(m_engine.ProgressValue);
            else if (state == JobState::Finished || state == JobState::Failed ||
                     state == JobState::Stopped) {
                // Whatever its outcome, the book's share of the run is done.
                m_console.Progress(m_engine.ProgressValue);
                m_console.JobEnded(index, state, target(), ReasonOf(index));
                if (state == JobState::Finished)
                    m_made.emplace_back(index, m_engine.GetJob(index).TargetPath);
            }
            return 0;
        }
        return 0;
    }

    // The job whose PDF this run wrote to that file, or -1. The file system decides what is
    // one file (letter case, links).
    int32_t MadeInThisRun(const std::wstring &target) const
    {
        for (const auto &[job, made] : m_made) {
            std::error_code error;
            if (made == target || fs::equivalent(NativePath(made), NativePath(target), error))
                return job;
        }
        return -1;
    }

    std::string ReasonOf(int32_t index) const
    {
        const JobItem job = m_engine.GetJob(index);
        return ToUtf8(FailReasonLine(job.Reason, job.ReasonDetail));
    }

    AzwPdfEng &m_engine;
    CliConsole &m_console;
    const bool m_overwrite;
    std::vector<std::pair<int32_t, std::wstring>> m_made; // finished jobs and their PDFs
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ended = false;
};

void Discard(std::string_view) {}

} // namespace

int main(int argc, char **argv)
{
    CliArguments args;
    std::string error;
    if (!ParseCliArguments(std::vector<std::string>(argv + 1, argv + argc), args, error)) {
        std::fprintf(stderr, "tarnwick-cli: %s\nTry 'tarnwick-cli --help'.\n", error.c_str());
        return 2;
    }
    if (args.help) {
        std::fputs(kCliUsage, stdout);
        return 0;
    }
    if (args.version) {
        std::printf("tarnwick-cli %s\n", TARNWICK_VERSION);
        return 0;
    }

    std::error_code fsError;
    if (!args.outputFolder.empty() && !fs::is_directory(args.outputFolder, fsError)) {
        std::fprintf(stderr, "tarnwick-cli: the output folder doesn't exist: %s\n",
                     args.outputFolder.c_str());
        return 2;
    }

    // The engine's own diagnostics and the tools' output only when asked for;
    // standard output belongs to the progress and result lines.
    platform::SetStdoutEcho(false);
    if (!args.verbose)
        platform::SetDebugSink(&Discard);

    // What runs of earlier, ended programs left behind goes first.
    RemoveDeadRuns();
    CatchStopSignals();

    COptions options;
    options.PageWidth = args.pageWidth;
    options.PageHeight = args.pageHeight;
    GlobalOptions = &options;

    AzwPdfEng engine;
    std::vector<std::string> queued;
    int refused = 0;
    const auto queue = [&](const fs::path &book) {
        // Absolute, so that "beside the book" has a folder to go to.
        const fs::path absolute = fs::absolute(book, fsError).lexically_normal();
        if (engine.AddJob(WideArgument(absolute.string()).c_str()) < 0) {
            std::fprintf(stderr, "tarnwick-cli: not a book (%s): %s\n", BookKinds(engine).c_str(),
                         book.string().c_str());
            ++refused;
            return;
        }
        queued.push_back(book.string());
    };
    for (const std::string &input : args.inputs) {
        if (fs::is_directory(input, fsError)) {
            const auto books = BooksInFolder(engine, input);
            if (books.empty())
                std::fprintf(stderr, "tarnwick-cli: no books (%s) in %s\n",
                             BookKinds(engine).c_str(), input.c_str());
            for (const auto &book : books)
                queue(book);
        } else if (fs::exists(input, fsError)) {
            queue(input);
        } else {
            std::fprintf(stderr, "tarnwick-cli: no such file or folder: %s\n", input.c_str());
            ++refused;
        }
    }

    engine.SaveInSourceFolder = args.outputFolder.empty() ? 1 : 0;
    engine.TargetFolder =
        args.outputFolder.empty() ? L"" : WideArgument(fs::absolute(args.outputFolder).string());

    CliConsole console(isatty(fileno(stdout)) != 0, queued);
    if (!queued.empty())
        CliRun(engine, console, args.overwrite).Run();
    GlobalOptions = nullptr;

    const int failed = console.Failed() + refused;
    std::printf("%d converted, %d skipped, %d failed", console.Converted(), console.Skipped(),
                failed);
    if (console.Stopped() > 0)
        std::printf(", %d stopped", console.Stopped());
    std::printf("\n");
    // Stopped by a signal: the shell's status for it, even if no book was left.
    if (const int signal = g_signal.load())
        return 128 + signal;
    const bool nothing = queued.empty() && refused == 0;
    return failed == 0 && console.Stopped() == 0 && !nothing ? 0 : 1;
}
