#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the command line asked for.
struct CliArguments
{
    std::vector<std::string> inputs; // books and folders, as given
    std::string outputFolder;        // empty: beside each book
    bool besideSource = false;
    int32_t pageWidth = 210;
    int32_t pageHeight = 297;
    bool overwrite = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
};

// The page sizes the command line takes, in millimetres.
inline constexpr int32_t kSmallestPage = 50;
inline constexpr int32_t kLargestPage = 1000;

// Fills `out` from argv; on a bad command line returns false with a message
// for the user in `error`.
bool ParseCliArguments(const std::vector<std::string> &args, CliArguments &out, std::string &error);

extern const char *const kCliUsage;
