// mobi2html as a whole on a book: read it, clean its files and build the HTML,
// all it does short of writing them to disk.
#include "bookreader.h"
#include "htmlsanitizer.h"
#include "htmlwriter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The reader opens a path; a file in memory has one.
    const int fd = memfd_create("book", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    for (size_t done = 0; done < size;) {
        const ssize_t written = write(fd, data + done, size - done);
        if (written <= 0) {
            close(fd);
            return 0;
        }
        done += size_t(written);
    }
    m2h::Book book;
    std::string error;
    if (m2h::readBook("/proc/self/fd/" + std::to_string(fd), book, error)) {
        for (const m2h::BookFile &file : book.files) {
            if (file.isMarkup)
                m2h::sanitizeHtml(file.data);
        }
        m2h::buildHtml(book);
    }
    close(fd);
    return 0;
}
