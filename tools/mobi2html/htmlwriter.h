#pragma once

#include "bookreader.h"
#include "finishnotes.h"
#include "pictureguard.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace m2h {

struct BookDocument
{
    std::string html;
    finishnotes::Notes notes;
};

// The whole book as one HTML document: all parts in reading order, cleaned, with a base
// style sheet ahead of the book's own styles, zoomed to a reading size, its links and table
// of contents prepared for the finishing step; and the notes for that step. Pictures in data:
// addresses go through `pictures` (a guard of their own if none is given).
BookDocument buildDocument(const Book &book, PictureGuard *pictures = nullptr);

// Writes `<baseName>.html`, `<baseName>.notes` and the files the HTML refers to into
// `folder`, which must exist. The HTML appears last, once complete; on failure nothing
// written here is left behind. A write that fails says so in `error`, and the system's reason
// for it (such as a full disk) is in `cause`.
bool writeBook(const Book &book, const std::filesystem::path &folder, const std::string &baseName,
               std::string &error, std::error_code &cause);

} // namespace m2h
