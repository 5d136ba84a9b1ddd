// mobi2html: unpacks a MOBI/AZW book into one HTML file with its pictures beside it, and the
// notes for the PDF finishing step.

#include "bookreader.h"
#include "htmlwriter.h"
#include "toolreason.h"

#include <filesystem>
#include <iostream>
#include <new>
#include <system_error>

namespace fs = std::filesystem;

namespace {

int failWith(const std::string &subject, const std::string &message, std::string_view reason)
{
    std::cerr << "mobi2html: " << subject << ": " << message << '\n';
    toolreason::Say(reason);
    return 1;
}

int convert(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: mobi2html <book> <output folder>\n"
                     "Writes <book name>.html, its pictures and <book name>.notes into the output "
                     "folder.\n";
        return 2;
    }
    const std::string bookPath = argv[1];
    const fs::path folder = argv[2];

    std::error_code ec;
    if (!fs::exists(bookPath, ec))
        return failWith(bookPath, "no such file", toolreason::kUnreadable);
    if (!fs::is_regular_file(bookPath, ec))
        return failWith(bookPath, "not a file", toolreason::kUnreadable);

    m2h::Book book;
    m2h::ReadError error;
    if (!m2h::readBook(bookPath, book, error))
        return failWith(bookPath, error.message, error.code());

    // Only the folder itself is made, never its parents: a mistyped path should fail loudly.
    if (!fs::is_directory(folder, ec)) {
        fs::create_directory(folder, ec);
        if (ec)
            return failWith(folder.string(), "cannot create the output folder: " + ec.message(),
                            toolreason::kCannotWrite);
    }

    std::string baseName = fs::path(bookPath).stem().string();
    if (baseName.empty())
        baseName = "book";
    std::string writeError;
    std::error_code cause;
    if (!m2h::writeBook(book, folder, baseName, writeError, cause)) {
        return failWith(bookPath, writeError + ": " + cause.message(),
                        toolreason::ForWriteError(cause.value()));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // A book that needs more memory than a tool may take fails for that.
    try {
        return convert(argc, argv);
    } catch (const std::bad_alloc &) {
        return failWith(argc > 1 ? argv[1] : "", "out of memory", toolreason::kTooLarge);
    }
}
