#pragma once

#include <string>
#include <string_view>
#include <vector>

// What mobi2html tells the PDF finishing step about a book, in a small text file beside the
// HTML: the metadata, the cover picture and the table of contents. Places in the book are
// numbered targets; the HTML marks each with a link to "tarnwick-anchor:<n>" (a tiny box the
// renderer turns into a link annotation on the right page and height) and points the book's
// own links at "tarnwick-link:<n>".
//
// The file is UTF-8, one "key<TAB>value" line each; an outline line is
// "outline<TAB>level<TAB>target<TAB>title". Each "text<TAB>words" line holds the text of the
// next text mark, numbered from 0: the HTML wraps words whose glyphs do not read back as
// their letters in a link to "tarnwick-text:<n>" or "tarnwick-standin:<n>". Unknown keys are
// skipped.
namespace finishnotes {

// Addresses of their own, not places in the document: the renderer writes them as they are,
// not as the book's file with a place in it, and the finishing step reads a book's tens of
// thousands of them a quarter faster so. (wkhtmltopdf also looks up every place in the
// document for every link before it prints, which tens of thousands of text marks made take
// hours.)
inline constexpr std::string_view kAnchorPrefix = "tarnwick-anchor:";
inline constexpr std::string_view kLinkPrefix = "tarnwick-link:";
inline constexpr std::string_view kTextPrefix = "tarnwick-text:";
// The same for a word with a character that no font draws, printed with a stand-in for it;
// unlike the others, these marks are for every renderer.
inline constexpr std::string_view kStandInPrefix = "tarnwick-standin:";
// A text mark of this class too holds words of a script that prints larger than the text
// around it; a renderer that takes the marks out keeps the class on a span in their place.
inline constexpr std::string_view kLargerScriptClass = "tarnwick-larger";
inline constexpr std::string_view kExtension = ".notes";

struct OutlineEntry
{
    int level = 1; // 1 for the top
    int target = 0;
    std::string title;
};

struct Notes
{
    std::string title;
    std::string author;
    std::string language;
    std::string cover; // file name beside the notes file, or empty
    std::vector<OutlineEntry> outline;
    std::vector<std::string> texts; // of the text marks, by number
};

std::string write(const Notes &notes);
Notes read(std::string_view text);

// The target number at the end of an address that ends in the prefix and digits, or -1.
int targetOf(std::string_view address, std::string_view prefix);

} // namespace finishnotes
