// The two renderers on the same books: tarnwick-cli with --renderer wkhtmltopdf and with
// --renderer chromium, in turn, each run's wall time, CPU time and the peak memory of its whole
// process tree (the processes' proportional shares of resident memory summed). Prints the
// ratio of the times, then Chromium's renderer alone at one part at a time and at one per core.
//   bench_renderers [runs] [book...]   (books default to tests/data/large.azw)
#include "processrun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<fs::path> books;
    for (int i = 2; i < argc; ++i)
        books.emplace_back(argv[i]);
    if (books.empty())
        books.push_back(fs::path(TEST_DATA_DIR) / "large.azw");
    const fs::path work = BenchFolder("renderers");
    const std::string cli = CLI_PATH;
    const std::string core = (fs::path(cli).parent_path() / "core").string();

    std::printf("medians of %d paired runs on %u cores; peaks are the highest of them\n", runs,
                std::thread::hardware_concurrency());
    std::printf("%-34s %9s %9s %10s\n", "", "time ms", "CPU ms", "peak MiB");
    for (const fs::path &book : books) {
        const std::string name = book.filename().string();
        const auto convert = [&](const char *renderer) {
            return std::vector<std::string>{cli,  "--overwrite",           "--renderer", renderer,
                                            "-o", (work / "out").string(), book.string()};
        };
        PairedRuns(runs, (name + ", chromium").c_str(), convert("chromium"),
                   (name + ", wkhtmltopdf").c_str(), convert("wkhtmltopdf"),
                   "chromium against wkhtmltopdf (time)");

        // The renderer alone on the book's HTML, its parts one at a time and side by side.
        fs::remove_all(work / "html");
        const std::string unpack = "\"" + core + "/mobi2html\" \"" + book.string() + "\" \"" +
                                   (work / "html").string() + "\" >/dev/null";
        if (std::system(unpack.c_str()) != 0)
            continue;
        fs::path html;
        for (const auto &entry : fs::directory_iterator(work / "html")) {
            if (entry.path().extension() == ".html")
                html = entry.path();
        }
        const auto print = [&](const char *jobs) {
            return std::vector<std::string>{core + "/html2pdf", "--quiet",
                                            "--jobs",           jobs,
                                            "--page-width",     "210",
                                            "--page-height",    "297",
                                            "--margin-top",     "15",
                                            "--margin-bottom",  "19",
                                            "--margin-left",    "30",
                                            "--margin-right",   "30",
                                            "--allow",          (work / "html").string(),
                                            html.string(),      (work / "printed.pdf").string()};
        };
        PairedRuns(runs, (name + ", html2pdf --jobs 1").c_str(), print("1"),
                   (name + ", html2pdf --jobs 2").c_str(), print("2"),
                   "one part at a time against two (time)");
        std::printf("\n");
    }
    fs::remove_all(work);
}
