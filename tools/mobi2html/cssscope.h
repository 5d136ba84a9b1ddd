#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace m2h {

// Limits a style sheet to some parts of the document. Each part is a wrapper element
// (matched by `scopes`, e.g. ".tarnwick-sheet0") whose only <div> child stands for the part's
// <body>. Every selector is rewritten to match only inside those wrappers: the part's `html`
// becomes the wrapper, its `body` that child. Rules inside @media and
// @supports are rewritten too; other at-rules (@font-face, @page, @import) are kept as they
// are. `css` is in the form sanitizeCss writes.
std::string scopeCss(std::string_view css, const std::vector<std::string> &scopes);

} // namespace m2h
