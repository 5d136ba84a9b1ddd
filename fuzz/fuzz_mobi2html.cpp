// mobi2html as a whole on a book: read it, clean its files, build the HTML and
// the notes for the finishing step, all it does short of writing them to disk;
// and the finishing step's reading of those notes.
#include "bookreader.h"
#include "finishnotes.h"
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
    m2h::ReadError error;
    if (m2h::readBook("/proc/self/fd/" + std::to_string(fd), book, error)) {
        for (const m2h::BookFile &file : book.files) {
            if (file.isMarkup)
                m2h::sanitizeHtml(file.data);
        }
        const m2h::BookDocument document = m2h::buildDocument(book);
        finishnotes::read(finishnotes::write(document.notes));
    }
    close(fd);
    return 0;
}
