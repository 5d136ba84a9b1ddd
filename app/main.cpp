#include "cquilloraapp.h"

#include <cstdio>
#include <cstring>

namespace {

// Also the source of the manual page tarnwick(1), which help2man makes from it.
const char *const kUsage =
    "Usage: tarnwick [BOOK|FOLDER...]\n"
    "Opens the Tarnwick window, which converts e-books (.azw, .azw3, .mobi, .prc) to PDF.\n"
    "The books given, and the books directly inside the folders given, join its list.\n"
    "There is one window per user: when Tarnwick is open already, the books go to that\n"
    "window and this start ends.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help\n"
    "      --version  show the version\n"
    "\n"
    "tarnwick-cli converts books from a terminal.\n";

} // namespace

int main(int argc, char **argv)
{
    // Answered before the application starts: no display is needed for them.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tarnwick %s\n", TARNWICK_VERSION);
            return 0;
        }
    }
    CQuilloraApp app(argc, argv);
    return app.InitInstance();
}
