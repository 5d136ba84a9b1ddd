#pragma once

#include <qpdf/QPDF.hh>
#include <string>
#include <string_view>

// The renderer maps each glyph back to the lowest code point that the font draws with it.
// For ideographs that is often a Kangxi radical (U+2F00 "⼀" for U+4E00 "一", "⽇" for
// "日"); for Arabic and ligatures a presentation form. Text copied or searched out of the PDF
// then differs from the book's. Folds those code points in every font's ToUnicode map to
// the characters they stand for (their NFKC form).
void foldTextMappings(QPDF &pdf);

// One ToUnicode CMap with its targets folded as above; unchanged when nothing needs it.
std::string foldedCMap(std::string_view cmap);
