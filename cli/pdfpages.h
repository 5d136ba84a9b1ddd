#pragma once

#include <string>

// The number of pages of the PDF at that path (UTF-8), or -1 when it cannot be read.
int CountPdfPages(const std::string &path);
