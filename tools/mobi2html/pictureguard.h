#pragma once

#include <cstdint>
#include <set>
#include <string>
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
    // The name of a file left out is kept, so that what refers to it can let go of it.
    bool admit(std::string_view data, std::string_view name = {});
    // The same for a picture in a data: address. The name of a file left out does not pass
    // (a renderer draws a sign for a picture it cannot find); other addresses pass, since the
    // files they name were admitted as they were written.
    bool admitAddress(std::string_view url);

private:
    uint64_t m_spent = 0;
    std::set<std::string, std::less<>> m_leftOut;
};

} // namespace m2h
