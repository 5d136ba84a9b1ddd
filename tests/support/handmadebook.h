#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Books written byte by byte, for what calibre will not make: it re-encodes and drops
// pictures whose headers claim more pixels than they hold.
//
// An old-format (MOBI 6) book: one uncompressed UTF-8 text, its pictures as the records
// after it and, when `cover` is 1 or more, the picture of that number as its cover. The
// markup names the n-th picture (from 1) as `<img recindex="0000n">`, or anywhere by the
// file name the reader gives it, PictureName(n, "gif").
struct HandmadeBook
{
    std::string title;
    std::string html;                  // the whole text, <html> to </html>
    std::vector<std::string> pictures; // each picture file's bytes
    int cover = 0;
};

void WriteHandmadeBook(const std::filesystem::path &path, const HandmadeBook &book);

// The name of the n-th picture (from 1) among the book's files.
std::string PictureName(int number, const std::string &extension);

// A GIF whose header claims width x height pixels while it holds one: a screen of that size
// with a single pixel drawn on it.
std::string ClaimingGif(int width, int height);

// Pictures that claim 20000 x 20000 pixels wherever a book may use one (a CSS background, an
// SVG image, a video's poster, the cover), eight that claim 7000 x 7000, each under the limit
// for one picture and together far over the book's, then an ordinary one of 120 x 80. Its
// text begins "The first sentence of the claims." and ends "The last sentence of the claims."
HandmadeBook PictureClaimsBook();
