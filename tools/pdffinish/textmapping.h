#pragma once

#include <optional>
#include <qpdf/QPDF.hh>
#include <string>
#include <string_view>
#include <unicode/unistr.h>

// The renderer maps each glyph back to the lowest code point that the font draws with it.
// For ideographs that is often a radical (U+2F00 "⼀" for U+4E00 "一", "⽇" for "日",
// U+2EE6 "⻦" for "鸟"); for Arabic and ligatures a presentation form. Text copied or
// searched out of the PDF then differs from the book's. Folds those code points in every
// font's ToUnicode map to the characters they stand for: a Kangxi radical or a presentation
// form to its NFKC form, a radical of the supplement to the ideograph Unicode equates it
// with.
void foldTextMappings(QPDF &pdf);

// The same for the text that the renderer gives glyphs in /ActualText spans.
void foldActualTexts(QPDF &pdf);
std::string foldedActualTexts(std::string_view content);

// The text of one glyph folded as above, the letters of a right-to-left glyph in reverse, as
// its line's glyphs go; nothing when it needs no change.
std::optional<icu::UnicodeString> foldedGlyphText(const icu::UnicodeString &text);

// One ToUnicode CMap with its targets folded as above; unchanged when nothing needs it.
std::string foldedCMap(std::string_view cmap);
