#pragma once

#include "bookreader.h"
#include "picturelimits.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace m2h {

// Decides which of a book's pictures are written for the renderer and the finishing step,
// whatever uses them (<img>, a CSS background, an SVG <image>, a poster, the cover): none
// larger than picturelimits::kMaxPicturePixels, and none once the pictures admitted claim
// picturelimits::kBookPicturePixels together. A picture left out leaves nothing on its page.
// When the pictures kept add up to more than picturelimits::kRenderedPicturePixels, the
// largest are scaled down, all to the same number of pixels, until they fit; a smaller
// picture is shown as large as the original was. An SVG picture claims the size its outermost
// element gives in absolute units (in CSS pixels) and is never scaled. Files that are no
// picture of a kind the header tells (fonts) pass.
class PictureGuard
{
public:
    // The renderer's share of pixels is given for tests.
    explicit PictureGuard(uint64_t renderedPixels = picturelimits::kRenderedPicturePixels)
        : m_renderedBudget(renderedPixels)
    {}

    // Reads what the book's files claim, in order, before any of them is written, and scales
    // down the pictures that must be. A picture that cannot be scaled is left out.
    void plan(const std::vector<BookFile> &files);
    // After plan(): whether a file is left out, and the smaller picture written in its place
    // (under a new name when its kind changed), if any.
    bool isLeftOut(std::string_view name) const { return m_leftOut.contains(name); }
    const BookFile *smaller(std::string_view name) const;

    // Whether one file may be written; a picture admitted counts against the book's budget.
    // The name of a file left out is kept, so that what refers to it can let go of it.
    bool admit(std::string_view data, std::string_view name = {});
    // The address a picture is written under: nothing for a file left out (a renderer draws
    // a sign for a picture it cannot find) or a picture in a data: address that is (it is
    // guarded as files are, and never scaled), the new name of a file whose kind changed,
    // else the address itself (the files other addresses name were admitted as they were
    // written).
    std::optional<std::string> address(std::string_view url);
    // The width a picture that was scaled down was shown at, for an <img> that gives none.
    std::optional<uint32_t> shownWidth(std::string_view url) const;

private:
    uint64_t m_renderedBudget;
    uint64_t m_claimed = 0;  // what the pictures admitted claim
    uint64_t m_rendered = 0; // what the renderer gets of them, once scaled
    std::set<std::string, std::less<>> m_leftOut;
    std::map<std::string, BookFile, std::less<>> m_smaller;
    std::map<std::string, uint32_t, std::less<>> m_shownWidth;
};

} // namespace m2h
