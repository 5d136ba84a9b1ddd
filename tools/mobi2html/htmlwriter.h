#pragma once

#include "bookreader.h"

#include <filesystem>
#include <string>

namespace m2h {

// The whole book as one HTML document: all parts in reading order, cleaned, with a base
// style sheet ahead of the book's own styles.
std::string buildHtml(const Book &book);

// Writes `<baseName>.html` and the files it refers to into `folder`, which must exist. The
// HTML appears only once complete; on failure nothing written here is left behind.
bool writeBook(const Book &book, const std::filesystem::path &folder, const std::string &baseName,
               std::string &error);

} // namespace m2h
