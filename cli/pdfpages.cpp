/*
 * Counts a PDF's pages with qpdf; a standard exception while opening or reading it becomes -1 for
 * the caller.
 */
#include "pdfpages.h"

#include <exception>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

int CountPdfPages(const std::string &path)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(path.c_str());
        return int(QPDFPageDocumentHelper(pdf).getAllPages().size());
    } catch (const std::exception &) {
        return -1;
    }
}
