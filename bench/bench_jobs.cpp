// Books side by side: tarnwick-cli over a folder of eight books of different
// lengths at --jobs 1 and --jobs 2, and the large book against the floor (its
// two tools run by hand, one after the other, with the recipe's page options),
// each with the peak memory of the whole process tree. Prints the ratios.
//   bench_jobs [runs]
#include "processrun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path work =
        fs::temp_directory_path() / ("tarnwick-bench-jobs-" + std::to_string(getpid()));
    const fs::path books = work / "books";
    fs::create_directories(books);
    fs::create_directories(work / "out");
    setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
    const fs::path data = TEST_DATA_DIR;
    // Not the Hindi book: it alone is more than half of all the work of such
    // a folder, so no schedule could take it below that book's own time.
    for (const char *book : {"large.azw", "linked.azw", "linked-old.azw", "oldformat.azw",
                             "hybrid.azw", "scripts.azw", "japanese.azw", "arabic.azw"})
        fs::copy_file(data / book, books / book);
    const std::string cli = CLI_PATH;
    const std::string core = (fs::path(cli).parent_path() / "core").string();

    std::printf("medians of %d paired runs; peaks are the highest of them\n", runs);
    std::printf("%-34s %9s %9s %10s\n", "", "time ms", "CPU ms", "peak MiB");
    const auto folder = [&](const char *jobs) {
        return std::vector<std::string>{cli,  "--overwrite",           "--jobs",      jobs,
                                        "-o", (work / "out").string(), books.string()};
    };
    PairedRuns(runs, "folder of 8 books, --jobs 1", folder("1"), "folder of 8 books, --jobs 2",
               folder("2"), "throughput of --jobs 2 against --jobs 1 (time 1 / time 2)");
    std::printf("\n");

    const std::string large = (books / "large.azw").string();
    // The recipe's command lines for A4, without the finishing step.
    const std::string floor =
        "set -e; rm -rf \"$1/floor\"; \"$2/mobi2html\" \"$3\" \"$1/floor\"; "
        "\"$2/wkhtmltopdf\" --quiet --page-width 210 --page-height 297 --margin-top 15 "
        "--margin-bottom 19 --margin-left 30 --margin-right 30 --disable-javascript "
        "--allow \"$1/floor\" \"$1\"/floor/*.html \"$1/floor.pdf\"";
    PairedRuns(runs, "large.azw, tarnwick-cli",
               {cli, "--overwrite", "-o", (work / "out").string(), large},
               "large.azw, the two tools by hand",
               {"/bin/sh", "-c", floor, "floor", work.string(), core, large},
               "tarnwick-cli against the two tools by hand");
    fs::remove_all(work);
}
