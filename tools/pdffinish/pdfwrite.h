#pragma once

#include <qpdf/QPDF.hh>
#include <stdexcept>
#include <string>

// Writing a PDF failed; `error` is the system's errno for it.
struct PdfWriteError : std::runtime_error
{
    PdfWriteError(const std::string &what, int error) : std::runtime_error(what), error(error) {}
    int error;
};

// Writes the PDF with every write checked, its buffer flushed and the file on disk before it
// counts as written: a disk that fills up must not leave a file that only looks finished.
// Throws PdfWriteError.
void writePdfWhole(QPDF &pdf, const std::string &output);

// Reads the PDF at `input` into `pdf`. qpdf reads each object where the cross-reference table
// says, with a seek and a read of its own; a book with tens of thousands of links has as many
// annotations, so a PDF of ordinary size is read into `buffer` first and its objects come from
// there. `buffer` must outlive `pdf`. Throws what qpdf throws, or std::runtime_error.
void readPdfWhole(QPDF &pdf, const std::string &input, std::string &buffer);
