// mobi2html: unpacks a MOBI/AZW book into one HTML file with its pictures beside it.

#include "bookreader.h"
#include "htmlwriter.h"

#include <filesystem>
#include <iostream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

int failWith(const std::string &subject, const std::string &message)
{
    std::cerr << "mobi2html: " << subject << ": " << message << '\n';
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: mobi2html <book> <output folder>\n"
                     "Writes <book name>.html and its pictures into the output folder.\n";
        return 2;
    }
    const std::string bookPath = argv[1];
    const fs::path folder = argv[2];

    std::error_code ec;
    if (!fs::exists(bookPath, ec))
        return failWith(bookPath, "no such file");
    if (!fs::is_regular_file(bookPath, ec))
        return failWith(bookPath, "not a file");

    m2h::Book book;
    std::string error;
    if (!m2h::readBook(bookPath, book, error))
        return failWith(bookPath, error);

    // Only the folder itself is made, never its parents: a mistyped path should fail loudly.
    if (!fs::is_directory(folder, ec)) {
        fs::create_directory(folder, ec);
        if (ec)
            return failWith(folder.string(), "cannot create the output folder: " + ec.message());
    }

    std::string baseName = fs::path(bookPath).stem().string();
    if (baseName.empty())
        baseName = "book";
    if (!m2h::writeBook(book, folder, baseName, error))
        return failWith(bookPath, error);
    return 0;
}
