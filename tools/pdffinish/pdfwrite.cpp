/*
 * Moves a whole PDF to or from disk through a C file handle. Writing lets qpdf fill a handle
 * opened here, then flushes, syncs and closes it, and throws the first error met. Reading loads
 * the file into the caller's buffer and parses it there, unless its size rules that out.
 */
#include "pdfwrite.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>
#ifndef _WIN32
#include <unistd.h>
#endif

void writePdfWhole(QPDF &pdf, const std::string &output)
{
    std::FILE *file = std::fopen(output.c_str(), "wb");
    if (!file)
        throw PdfWriteError("cannot create " + output, errno);
    int error = 0;
    try {
        // The false leaves closing to this function, since the handle is still needed for the
        // flush and sync.
        QPDFWriter writer(pdf, output.c_str(), file, false);
        writer.write();
    } catch (const QPDFSystemError &failure) {
        error = failure.getErrno() ? failure.getErrno() : EIO;
    } catch (...) {
        std::fclose(file);
        throw;
    }
    if (!error && (std::fflush(file) != 0 || std::ferror(file)))
        error = errno ? errno : EIO;
#ifndef _WIN32
    // This must follow fflush: fsync only covers what stdio has already handed to the system.
    if (!error && ::fsync(fileno(file)) != 0)
        error = errno;
#endif
    // The handle is closed even after a failure, but an earlier error is kept as the cause.
    if (std::fclose(file) != 0 && !error)
        error = errno ? errno : EIO;
    if (error)
        throw PdfWriteError("cannot write " + output, error);
}

void readPdfWhole(QPDF &pdf, const std::string &input, std::string &buffer)
{
    constexpr long long kMostReadWhole = 256LL << 20;
    const auto close = [](std::FILE *open) { std::fclose(open); };
    const std::unique_ptr<std::FILE, decltype(close)> file(QUtil::safe_fopen(input.c_str(), "rb"),
                                                           close);
    QUtil::os_wrapper("seek " + input, QUtil::seek(file.get(), 0, SEEK_END));
    const long long size = QUtil::tell(file.get());
    // An empty file, or one above 256 MiB, is left to qpdf to open by name; `buffer` then stays
    // untouched.
    if (size <= 0 || size > kMostReadWhole) {
        pdf.processFile(input.c_str());
        return;
    }
    buffer.resize(size_t(size));
    QUtil::os_wrapper("seek " + input, QUtil::seek(file.get(), 0, SEEK_SET));
    const size_t read = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (read != buffer.size())
        throw std::runtime_error("cannot read " + input);
    pdf.processMemoryFile(input.c_str(), buffer.data(), buffer.size());
}
