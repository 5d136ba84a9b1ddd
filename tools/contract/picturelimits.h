#pragma once

#include <cstdint>

// The limits on a book's pictures, which mobi2html and pdffinish both keep. A picture decodes
// to four bytes a pixel whatever its file's size, so a few bytes of header may claim gigabytes:
// a picture larger than kMaxPicturePixels is left out, and so is each picture after the book's
// pictures together reach kBookPicturePixels. wkhtmltopdf holds about ten bytes a pixel of every
// picture of the book until it is done (the decoded picture and the copy it embeds), so the
// budget keeps it under 1 GiB.
namespace picturelimits {

inline constexpr uint64_t kMaxPicturePixels = 50'000'000;
inline constexpr uint64_t kBookPicturePixels = 80'000'000;

inline uint64_t pixels(int width, int height)
{
    return width > 0 && height > 0 ? uint64_t(width) * uint64_t(height) : 0;
}

} // namespace picturelimits
