#include "pdfwrite.h"

#include <cerrno>
#include <cstdio>
#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFWriter.hh>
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
    if (!error && ::fsync(fileno(file)) != 0)
        error = errno;
#endif
    if (std::fclose(file) != 0 && !error)
        error = errno ? errno : EIO;
    if (error)
        throw PdfWriteError("cannot write " + output, error);
}
