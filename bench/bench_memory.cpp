// The converter's peak memory, the program and its tools together, and its
// time: tarnwick-cli on the large book, on the books of pictures that claim
// 20000 x 20000 pixels (one of them made here, with such pictures wherever a
// book may use one), on a book of photographs that must be made smaller, and
// on the small sample for comparison. The process
// tree's resident memory is summed every few milliseconds while it runs.
//   bench_memory [runs]
#include "handmadebook.h"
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
        fs::temp_directory_path() / ("tarnwick-bench-memory-" + std::to_string(getpid()));
    fs::create_directories(work / "out");
    setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
    const fs::path data = TEST_DATA_DIR;

    std::printf("tarnwick-cli, median time of %d runs; peaks are the highest of them\n", runs);
    std::printf("%-14s %9s %12s %12s %12s\n", "book", "time ms", "tree MiB", "program MiB",
                "tool MiB");
    double sampleMs = 0;
    // Made here: calibre re-encodes pictures that claim more than they hold, and the book of
    // photographs (about 160 megapixels, twice what the renderer is given) would weigh
    // megabytes in the repository.
    WriteHandmadeBook(work / "claims.azw", PictureClaimsBook());
    WriteHandmadeBook(work / "photos.azw", PhotoBook(42, 2400, 1600));
    const fs::path books[] = {data / "sample.azw", data / "hugegif.azw", work / "claims.azw",
                              work / "photos.azw", data / "large.azw"};
    for (const fs::path &book : books) {
        const ProcessRun f = MedianRun(
            runs, {CLI_PATH, "--overwrite", "-o", (work / "out").string(), book.string()});
        std::printf("%-14s %9.0f %12.1f %12.1f %12.1f%s\n", book.filename().c_str(), f.ms,
                    f.peakTreeKib / 1024.0, f.peakProgramKib / 1024.0, f.peakChildKib / 1024.0,
                    f.status == 0 ? "" : "  (not converted)");
        if (book.filename() == "sample.azw")
            sampleMs = f.ms;
        else
            std::printf("%-14s time against sample.azw: ratio %.2f\n", "", f.ms / sampleMs);
    }
    fs::remove_all(work);
}
