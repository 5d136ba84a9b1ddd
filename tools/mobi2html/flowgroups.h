#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace m2h {

// Blocks of text (paragraphs, headings, list items) since the last cut after which a long flow
// is cut at its next page break.
inline constexpr size_t kBlocksPerGroup = 1000;

// The body with each long flow of blocks cut into groups at its page breaks: at a page break
// that `blocksPerGroup` blocks or more come before since the last cut, and where nothing but
// plain containers (<div>, <section> and their kin) is open, these close and open again,
// without their ids. wkhtmltopdf looks at every block of an element for each page it prints,
// which cost it four fifths of its time on a flow of 40,000 paragraphs with a page break
// every thousand; a page breaks there anyway. `body` is in the form sanitizeHtml writes.
std::string groupLongFlows(std::string_view body, size_t blocksPerGroup = kBlocksPerGroup);

} // namespace m2h
