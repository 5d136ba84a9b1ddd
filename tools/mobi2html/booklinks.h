#pragma once

#include "booktoc.h"
#include "finishnotes.h"

#include <string>
#include <string_view>
#include <vector>

namespace m2h {

// More internal links than any book has: those after them lose their address.
inline constexpr size_t kMostInternalLinks = 500000;
// The classes of the empty links that mark a target's place: anywhere, and first in a block.
inline constexpr std::string_view kMarkerClass = "tarnwick-mark";
inline constexpr std::string_view kBlockStartMarkerClass = "tarnwick-start-mark";

struct LinkedBody
{
    std::string html;
    std::vector<finishnotes::OutlineEntry> outline;
};

// Prepares the body for the PDF finishing step. Every place that a link of the book or its
// table of contents points to becomes a numbered target with a marker at its first content;
// internal links point at their target's number; links to places that do not exist, and to
// anything but http, https and mailto addresses, lose their address. The outline mirrors the
// table of contents (`toc`, addresses as "#id"), else the links of the book's own contents
// page (`guideToc`, "#id"), else the h1 to h3 headings.
// `body` is in the form sanitizeHtml writes.
LinkedBody linkBody(std::string_view body, const std::vector<TocEntry> &toc,
                    std::string_view guideToc);

} // namespace m2h
