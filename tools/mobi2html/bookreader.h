#pragma once

#include "booktoc.h"

#include <string>
#include <string_view>
#include <vector>

namespace m2h {

// A file the HTML refers to by name, such as a picture, a font or an SVG flow.
struct BookFile
{
    std::string name; // made here from the record number, never taken from the book
    std::string data;
    bool isMarkup = false; // SVG, which needs the same cleaning as HTML
};

// A style sheet of a new-format book, under the name its parts link it by.
struct BookStyle
{
    std::string name; // "flow00001.css"
    std::string css;
};

struct Book
{
    std::string title;              // UTF-8
    std::string author;             // UTF-8, may be empty
    std::string language;           // as the book gives it ("en", "de-DE"), may be empty
    std::vector<std::string> parts; // text files in reading order, UTF-8
    std::vector<BookStyle> styles;  // style sheets of new-format books, in book order
    std::vector<BookFile> files;
    std::string cover; // name of the cover picture among files, or empty
    std::string ncx;   // the table of contents as libmobi rebuilds it, or empty
    // An old-format book's table of contents as its index gives it, nested; libmobi's NCX
    // of such a book is flat, or holds only its top level.
    std::vector<TocEntry> toc;
    std::string opf; // the package document libmobi rebuilds (guide, cover), or empty
};

// Why a book cannot be read, in words for a person and as a short code for a program.
struct ReadError
{
    enum Kind { Unreadable, NotABook, Encrypted, PrintReplica, Kfx, Damaged };
    Kind kind = Damaged;
    std::string message;

    // The code the engine is told (toolreason.h).
    std::string_view code() const;
};

// Reads a book of the MOBI family (.azw, .azw3, .mobi, .prc). On failure returns false and says
// why; a KFX book is named as such, whatever its file name.
bool readBook(const std::string &path, Book &book, ReadError &error);

} // namespace m2h
