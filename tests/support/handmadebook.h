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

// A picture anyone can check by eye, as a JPEG ("jpg") or a PNG ("png"): a gradient in a hue
// of its own (1, 2, ...), a dark frame, and a diagonal from corner to corner. The PNG's top
// left quarter is transparent.
std::string DrawnPicture(int width, int height, int hue, const std::string &kind);

// A picture's pixels, as stb reads them: empty when it cannot be read.
struct DecodedPicture
{
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<unsigned char> pixels;
};
DecodedPicture DecodePicture(const std::string &data);
// The same pixels as a PNG file.
std::string EncodePng(const DecodedPicture &picture);

// Pictures that claim 20000 x 20000 pixels wherever a book may use one (a CSS background, an
// SVG image, a video's poster, the cover), eight that claim 7000 x 7000, each under the limit
// for one picture and together far over the book's, then an ordinary one of 120 x 80. Its
// text begins "The first sentence of the claims." and ends "The last sentence of the claims."
HandmadeBook PictureClaimsBook();

// A book of `count` pictures of width x height, each under the limit for one picture, that
// together come to more than the renderer's share: mostly photographs (JPEG, a gradient in a
// frame with a diagonal: DrawnPicture()), every fourth a PNG, every seventh a GIF,
// then an ordinary picture of 120 x 80. Each picture is on a page of its own; the text begins
// "The first sentence of the photographs." and ends "The last sentence of the photographs."
HandmadeBook PhotoBook(int count, int width, int height);
