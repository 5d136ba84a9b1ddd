#pragma once

#include "fontfallback.h"

#include <string>
#include <string_view>
#include <vector>

namespace m2h {

inline constexpr double kLargerScriptSize = 1.12;

// The renderer writes a PDF's text as the glyphs it draws, each read back as the one letter
// that the font maps to it. Where shaping joins, reorders or substitutes letters (the Indic
// scripts, Thai and their neighbours) that loses or scrambles the text; wkhtmltopdf gives
// characters beyond U+FFFF no text at all. Each word in those scripts or with such characters
// is therefore wrapped in a link to "tarnwick-text:<n>" (finishnotes::kTextPrefix),
// n counting from 0; the renderer turns it into a link box around the word's glyphs, and the
// finishing step gives those glyphs the word's text (`texts[n]`).
//
// Right-to-left text (Arabic, Hebrew) the renderer breaks into lines only where an element
// or <wbr> allows, and it misplaces letters that share a run with punctuation, digits or
// other scripts: such text gets a <wbr> after each space, and those stretches go into
// <tarnwick-run> elements of their own.
//
// Words in scripts whose faces look smaller than the Latin text beside them at the same size
// carry the class finishnotes::kLargerScriptClass too, and the style sheet sets them
// kLargerScriptSize times as large.
//
// A character that no installed font has the renderer draws as nothing, and gives no text. It is
// printed as U+FFFD in a mark to "tarnwick-standin:<n>", whose text is the word as written.
//
// Readies body HTML in sanitizeHtml's form for every script: font lists in style and face
// attributes and <style> elements are extended by `fonts`, and running text is prepared as
// above; words inside links are not marked.
std::string prepareScripts(std::string_view html, const FontFallback &fonts,
                           std::string_view languageTag, std::vector<std::string> &texts);

} // namespace m2h
