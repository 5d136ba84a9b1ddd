#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace m2h {

// The installed fonts that give every script a face. The renderer walks a font-family list
// letter by letter for most scripts, but sets Arabic, Indic, Thai and the like in the first
// family it has and then in whatever the system offers; so the book's own language puts its
// script's font ahead of the generic family, and the rest come last. Chinese, Japanese and
// Korean share letters drawn differently in each; the book's language picks the forms. Latin,
// Greek and Cyrillic stay in DejaVu, whatever face the system takes for the generic family.
class FontFallback
{
public:
    explicit FontFallback(std::string_view languageTag);

    // The document's own list: the book's script, DejaVu Serif and the generic serif family,
    // then the rest.
    std::string bodyFamilies() const;
    // A font-family value with our families added where the renderer reaches them. A lone
    // "monospace" is kept: the renderer sets it smaller, which any addition would undo.
    std::string extendFamilies(std::string_view value) const;
    // The value of a font shorthand, its family list extended; others are kept.
    std::string extendFont(std::string_view value) const;
    // A style sheet or style attribute (in sanitizeCss's form) with every font-family and
    // font declaration extended; @font-face rules keep their names.
    std::string extendCss(std::string_view css, bool declarationList) const;

private:
    enum Kind { Serif, Sans, Mono, KindCount };

    std::string joined(std::vector<std::string_view> items, Kind kind) const;

    std::array<std::vector<std::string>, KindCount> m_lead;
    std::array<std::vector<std::string>, KindCount> m_tail;
};

} // namespace m2h
