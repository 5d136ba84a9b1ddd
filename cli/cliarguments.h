#pragma once

#include "coptions.h"
#include "pagesize.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the command line asked for.
struct CliArguments
{
    std::vector<std::string> inputs; // books and folders, as given
    std::string outputFolder;        // empty: beside each book
    bool besideSource = false;
    PaperLength pageWidth = COptions::kDefaultPageWidth;
    PaperLength pageHeight = COptions::kDefaultPageHeight;
    RendererChoice renderer = RendererChoice::Automatic;
    int32_t jobs = 0; // books converted at once; 0: as many as the machine takes
    bool overwrite = false;
    bool verbose = false;
    bool quiet = false; // only errors
    bool json = false;  // one JSON object per book on standard output
    bool help = false;
    bool version = false;
};

// The most books --jobs takes at once.
inline constexpr int32_t kMostJobs = 64;
// What a renderer may take of memory on a long book.
inline constexpr uint64_t kRendererBytes = 500ull << 20;

// Books at once when --jobs is not given: one per core, fewer where that many
// renderers would not fit in the memory that is free (when it is known).
int32_t DefaultJobCount(unsigned cores, std::optional<uint64_t> freeBytes);

// Fills `out` from argv; on a bad command line returns false with a message
// for the user in `error`.
bool ParseCliArguments(const std::vector<std::string> &args, CliArguments &out, std::string &error);

// The --help text, its defaults and limits taken from the constants.
std::string CliUsage();
// ".azw, .azw3, .mobi, .prc": the names of books, as the engine knows them.
std::string BookExtensionsText();
