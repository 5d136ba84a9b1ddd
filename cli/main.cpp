// tarnwick-cli: converts e-books (.azw, .azw3, .mobi, .prc) to PDF from the
// command line, on the same engine as the window program.

#include "azwpdfeng.h"
#include "cliarguments.h"
#include "clibatch.h"
#include "cliconsole.h"
#include "coptions.h"
#include "platform.h"
#include "runclaim.h"
#include "textconv.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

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

// Books of a folder, as the engine lists them.
std::vector<fs::path> BooksInFolder(const QuilloraEng &engine, const fs::path &folder)
{
    std::vector<fs::path> books;
    for (const std::wstring &name : engine.BooksInFolder(WidePath(folder.string())))
        books.push_back(folder / PathBytes(name));
    return books;
}

void Discard(std::string_view) {}

// Why PDFs cannot be written into that folder, or nothing: it must exist, be a folder and take
// a new file (tried with one, which is removed at once).
std::string OutputFolderProblem(const fs::path &folder)
{
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (!fs::exists(status))
        return "the output folder doesn't exist";
    if (!fs::is_directory(status))
        return "the output folder is not a folder";
    std::random_device random;
    const fs::path probe =
        folder / (".tarnwick-probe-" + std::to_string(random()) + std::to_string(random()));
    errno = 0;
#ifdef _WIN32
    std::FILE *file = _wfopen(probe.c_str(), L"wx");
#else
    std::FILE *file = std::fopen(probe.c_str(), "wx");
#endif
    if (file) {
        std::fclose(file);
        fs::remove(probe, error);
        return {};
    }
    return std::string("the output folder cannot be written (") + std::strerror(errno) + ")";
}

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
        std::fputs(CliUsage().c_str(), stdout);
        return 0;
    }
    if (args.version) {
        std::printf("tarnwick-cli %s\n", TARNWICK_VERSION);
        return 0;
    }

    std::error_code fsError;
    if (!args.outputFolder.empty()) {
        // Found now, or once for each book after its conversion.
        if (const std::string problem = OutputFolderProblem(args.outputFolder); !problem.empty()) {
            std::fprintf(stderr, "tarnwick-cli: %s: %s\n", problem.c_str(),
                         args.outputFolder.c_str());
            return 2;
        }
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
    options.Renderer = args.renderer;
    GlobalOptions = &options;

    CliConsole::Style style;
    style.terminal = isatty(fileno(stdout)) != 0;
    style.quiet = args.quiet;
    style.json = args.json;

    // The engine that judges which files are books; each run has one of its own.
    AzwPdfEng engine;
    std::vector<std::string> queued;
    std::vector<std::wstring> books;
    // What is no book is told once the console knows the books: each input and why.
    std::vector<std::pair<std::string, std::string>> refusals;
    std::vector<std::string> notes;
    const auto queue = [&](const fs::path &book) {
        // Absolute, so that "beside the book" has a folder to go to.
        const fs::path absolute = fs::absolute(book, fsError).lexically_normal();
        const std::wstring path = WidePath(absolute.string());
        if (!engine.IsSupportedSource(path)) {
            refusals.emplace_back(book.string(), "not a book (" + BookExtensionsText() + ")");
            return;
        }
        // Shown as UTF-8: the bytes of a name that are not UTF-8 show as replacement characters.
        queued.push_back(ToUtf8(WidePath(book.string())));
        books.push_back(path);
    };
    for (const std::string &input : args.inputs) {
        if (fs::is_directory(input, fsError)) {
            const auto found = BooksInFolder(engine, input);
            if (found.empty())
                notes.push_back("tarnwick-cli: no books (" + BookExtensionsText() + ") in " +
                                input);
            for (const auto &book : found)
                queue(book);
        } else if (fs::exists(input, fsError)) {
            queue(input);
        } else {
            refusals.emplace_back(input, "no such file or folder");
        }
    }
    CliConsole console(style, queued);
    for (const std::string &note : notes)
        console.Note(note);
    for (const auto &[input, reason] : refusals)
        console.Refused(input, reason);

    CliBatch::Options batch;
    batch.targetFolder =
        args.outputFolder.empty() ? L"" : WidePath(fs::absolute(args.outputFolder).string());
    batch.overwrite = args.overwrite;
    batch.jobs = args.jobs > 0 ? args.jobs
                               : DefaultJobCount(std::thread::hardware_concurrency(),
                                                 platform::AvailableMemoryBytes());

    if (!queued.empty())
        CliBatch(std::move(books), console, std::move(batch)).Run(g_stopAsked);
    GlobalOptions = nullptr;
    console.Finish();

    // Stopped by a signal: the shell's status for it, even if no book was left.
    if (const int signal = g_signal.load())
        return 128 + signal;
    const bool nothing = queued.empty() && refusals.empty();
    return console.Failed() == 0 && console.Stopped() == 0 && !nothing ? 0 : 1;
}
