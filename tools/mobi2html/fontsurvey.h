#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace m2h {

// The text size that most of a book's text is set in, in CSS pixels as the renderer lays the
// document out (unstyled text is 16 px), weighed by the amount of text rather than by the
// number of tags. `bodyHtml` is the document's body in the form sanitizeHtml writes,
// `styleSheets` its style sheets in the form sanitizeCss writes, in document order.
// The cascade is followed for the common selectors, style attributes, <font size>,
// <big>/<small> and the renderer's own heading and monospace sizes.
double dominantTextSize(std::string_view bodyHtml, const std::vector<std::string> &styleSheets);

} // namespace m2h
