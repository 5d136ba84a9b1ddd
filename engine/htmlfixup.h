#pragma once

#include <functional>
#include <string>
#include <vector>

// Between the two tools the HTML gets JPEG copies of its GIF pictures, which
// the renderer then shows. This is a plain text operation on the bytes of the
// HTML: it looks for src=" anywhere.

// Writes "new_" + name beside the HTML file, with every GIF reference turned
// into one to its JPEG copy, and makes the copies. Returns the new file's
// path; the caller tests whether it exists. Once `stopped` says true the pictures under way
// end unwritten, no further picture is started, and no new file is written.
std::wstring FixupHtmlImages(const std::wstring &htmlPath,
                             const std::function<bool()> &stopped = {});

// Edits the text in place and appends each GIF value (as it was, ".GIF"
// spelt ".gif") to the list, in order, duplicates included.
void RewriteGifReferences(std::string &html, std::vector<std::string> &gifs);

// "images/pic.gif" -> "images/__pic.gif"; a value that is not UTF-8 comes
// back unchanged.
std::string PrefixFileName(const std::string &value);

// Makes the JPEG copy of every listed GIF in the HTML folder, pictures side by
// side on all cores; once `stopped` says true, the pictures under way end unwritten and no
// further picture is started.
void ConvertGifPictures(const std::wstring &htmlFolder, const std::vector<std::string> &gifs,
                        const std::function<bool()> &stopped = {});
