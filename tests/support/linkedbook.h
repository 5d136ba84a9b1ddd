#pragma once

#include <string>
#include <utility>
#include <vector>

// The table of contents of tests/data/linked.azw and linked-old.azw (see tests/data/README.md):
// the titles in order, and their levels in each book.
inline const std::vector<std::string> kLinkedBookTitles = {
    "Chapter 1: Setting Out", "1.1 The Harbour",        "1.2 The Road North",
    "1.2.1 A Detour",         "Chapter 2: Wide Things", "2.1 A Wide Table",
    "2.2 A Large Picture",    "Chapter 3: Links",       "3.1 Cross References"};

inline const std::pair<const char *, std::vector<int>> kLinkedBooks[] = {
    {"linked.azw", {1, 2, 2, 3, 1, 2, 2, 1, 2}},
    {"linked-old.azw", {1, 2, 2, 3, 1, 2, 2, 1, 2}},
};
