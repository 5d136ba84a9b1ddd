#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Cuts a book's HTML into documents that can be printed one by one and joined: Chromium's
// printing time grows faster than the document, so several small parts print sooner than the
// whole, and side by side sooner still.
namespace bookparts {

struct Options
{
    // The HTML file's own name, beside which the parts are written: the book's links to
    // places in itself ("#name") become links to that file, so that the printer keeps each as
    // a link annotation (a link into its own document whose place lies in another part would
    // be dropped) and the finishing step sees the same addresses as from any renderer.
    std::string documentName;
    // A part ends at the first page break after it has grown to this many bytes.
    size_t partBytes = 256 * 1024;
    // A part that has grown to this many bytes without a page break ends after the next block
    // that ends (a paragraph, say) outside any list or table: its last page is then short, but
    // no book is printed as one document that Chromium takes gigabytes for. 0 is no limit.
    size_t longestPart = 0;
    // A part that holds this many places (see placesNamed) ends at the next page break,
    // whatever its size: the printer looks for every named place of a document on every page
    // it prints. 0 is no limit.
    size_t mostPlaces = 0;
    // The factor by which the document's zoom (html { zoom: ... }) is multiplied.
    double zoomScale = 1;
    // A style sheet put last in each part's head, where it wins over the book's own.
    std::string style;
    // Links to addresses that start so are taken out, their content kept: the marks that
    // carry a word's text to the finishing step, for a printer that writes the text of what
    // it shapes by itself.
    std::string unwrapLinksTo;
    // Such a link of this class leaves a <span> of the class in its place.
    std::string keepClassOfUnwrapped;
    // Links to this prefix and a number mark places that the book's links lead to:
    // each becomes an element with the place's name as its id, and each part ends with a
    // hidden link to every place in it, so that the printer writes the places as named
    // destinations of that part rather than a link annotation for each. A mark first in a
    // box (a paragraph, a heading) leaves no element: the place is the box's, and its
    // destination is named after the box's id (see Part). Empty: no such marks.
    std::string placesNamed;
};

struct Part
{
    std::string html; // a whole document
    // The places whose destination the printer names after the id of the box they begin,
    // not after themselves: {that id, the place's name}, in the order of the part.
    std::vector<std::pair<std::string, std::string>> namedAfter;
};

// The parts, each a whole document with the original's head. A part begins only where the
// book starts a new page anyway (an element that breaks the page before itself, or after an
// element that breaks it after itself), and only where no list, table or other element whose
// numbering or layout would restart is open; the elements open there close at the end of one
// part and open again, without their ids, at the start of the next. A document without such
// places, or without a body, stays one part.
std::vector<Part> split(std::string_view html, const Options &options);

// The address that leads from a link in a part to `fragment` in the document named `name`:
// the name with every byte that is not plain in a URL path percent-encoded.
std::string documentLink(std::string_view name, std::string_view fragment);

} // namespace bookparts
