#pragma once

#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <string>
#include <vector>

// The renderer reads each glyph back as the one letter its font maps to it, which loses and
// scrambles the text of scripts that shaping joins or reorders. mobi2html wraps each such
// word in a text mark, a link that the renderer draws as a box around the word's glyphs; this
// gives those glyphs the word as their text (a /Span with /ActualText around them), so that
// searching, copying and text extraction read the word as written.
class PdfTextLayer
{
public:
    struct Mark
    {
        int text = 0; // number of the text mark
        QPDFObjectHandle::Rectangle box;
    };

    explicit PdfTextLayer(const std::vector<std::string> &texts) : m_texts(texts) {}

    // Rewrites the page's drawing so that the glyphs in each mark's box carry its text.
    // Returns how many marks found their glyphs.
    int apply(QPDFPageObjectHelper &page, const std::vector<Mark> &marks) const;

private:
    const std::vector<std::string> &m_texts;
};
