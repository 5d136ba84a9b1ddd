#pragma once

#include <cstdint>
#include <string_view>

namespace m2h {

// Decides which of a book's pictures are written for the renderer and the finishing step,
// whatever uses them (<img>, a CSS background, an SVG <image>, a poster, the cover): none
// larger than picturelimits::kMaxPicturePixels, and none once the pictures admitted reach
// picturelimits::kBookPicturePixels together. A picture left out leaves nothing on its page.
// An SVG picture claims the size its outermost element gives in absolute units (in CSS
// pixels). Files that are no picture of a kind the header tells (fonts) pass.
class PictureGuard
{
public:
    // Whether the file may be written; a picture admitted counts against the book's budget.
    bool admit(std::string_view data);
    // The same for a picture in a data: address; other addresses pass, since the files they
    // name were admitted as they were written.
    bool admitAddress(std::string_view url);

private:
    uint64_t m_spent = 0;
};

} // namespace m2h
