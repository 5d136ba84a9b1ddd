#pragma once

#include <cstdint>

// The limits on a book's pictures, which mobi2html and pdffinish both keep. A picture decodes
// to four bytes a pixel whatever its file's size, so a few bytes of header may claim gigabytes:
// a picture larger than kMaxPicturePixels is left out, and so is each picture after the book's
// pictures together claim kBookPicturePixels (each one is decoded once more when it is scaled,
// so this bounds the time a book's pictures take).
//
// The renderer holds about ten bytes a pixel of every picture of the book until it is done
// (wkhtmltopdf: the decoded picture and the copy it embeds). When the pictures kept come to
// more than kRenderedPicturePixels, the largest are scaled down, all to one size, until they
// fit; smaller pictures stay as they are.
namespace picturelimits {

inline constexpr uint64_t kMaxPicturePixels = 50'000'000;
inline constexpr uint64_t kBookPicturePixels = 500'000'000;
inline constexpr uint64_t kRenderedPicturePixels = 80'000'000;

// Pictures made here are JPEGs at this quality. Above 90 the encoder stores colour at full
// resolution rather than at half (4:4:4, not 4:2:0), so thin coloured lines keep their colour
// and letters get no coloured fringes.
inline constexpr int kJpegQuality = 92;

inline uint64_t pixels(int width, int height)
{
    return width > 0 && height > 0 ? uint64_t(width) * uint64_t(height) : 0;
}

} // namespace picturelimits
