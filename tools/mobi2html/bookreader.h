#pragma once

#include <string>
#include <vector>

namespace m2h {

// A file the HTML refers to by name, such as a picture, a font or an SVG flow.
struct BookFile
{
    std::string name; // made here from the record number, never taken from the book
    std::string data;
    bool isMarkup = false; // SVG, which needs the same cleaning as HTML
};

struct Book
{
    std::string title;               // UTF-8
    std::string author;              // UTF-8, may be empty
    std::vector<std::string> parts;  // text files in reading order, UTF-8
    std::vector<std::string> styles; // style sheets of new-format books, in book order
    std::vector<BookFile> files;
};

// Reads a MOBI/AZW book. On failure returns false with a reason fit for a message.
bool readBook(const std::string &path, Book &book, std::string &error);

} // namespace m2h
