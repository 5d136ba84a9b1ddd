#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace m2h {

// One entry of a book's table of contents, as the book gives it.
struct TocEntry
{
    int level = 1; // 1 for the top
    std::string title;
    std::string href; // as written in the book, e.g. "part00002.html#ch3"
};

// The entries of the NCX that libmobi rebuilds from the book's index, with their nesting.
std::vector<TocEntry> readNcx(std::string_view ncx);

// The entries nested under their parents (-1 for none, else the index of an earlier entry,
// as a book's index gives them: depth first or level by level), in reading order with their
// levels. An entry whose parent is no earlier entry stands at the top.
std::vector<TocEntry> nestToc(const std::vector<TocEntry> &entries,
                              const std::vector<int> &parents);

// The address of the book's own table of contents page: the guide's "toc" reference in the
// OPF, else in the head of an old-format book's text. Empty when the book names none.
std::string guideTocHref(std::string_view opf, const std::vector<std::string> &parts);

// The name (without extension) of the cover picture that the OPF names, or empty.
std::string coverResource(std::string_view opf);

// Text of markup with the tags left out (a line break counts as a space), entities decoded and
// white space collapsed.
std::string plainText(std::string_view markup);

} // namespace m2h
