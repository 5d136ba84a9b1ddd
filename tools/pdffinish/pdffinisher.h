#pragma once

#include "finishnotes.h"
#include "pdfwrite.h"

#include <filesystem>
#include <qpdf/QPDF.hh>
#include <stdexcept>
#include <string>

struct FinishOptions
{
    finishnotes::Notes notes;
    std::filesystem::path pictureFolder; // where the notes' cover picture is
    double footerMillimetres = 0;        // the bottom margin; 0 prints no page numbers
};

// Reads mobi2html's notes about the book into `options`, the folder of its cover picture with
// them; false when the file cannot be read.
bool readFinishNotes(const std::filesystem::path &file, FinishOptions &options);

// Turns the renderer's PDF, read into `pdf`, into the book's at `output`: the markers that the HTML
// placed at link targets become places, the book's links go to them, every other link into the file
// system goes, and the outline, document information, cover page and page numbers are added. The
// glyphs of marked words read as the words, and the fonts' text mappings and names say what they
// are. Throws PdfWriteError when the output cannot be written whole, std::exception (libqpdf's
// among them) when the PDF cannot be read.
void finishPdf(QPDF &pdf, const std::string &output, const FinishOptions &options);
