#pragma once

#include <string>
#include <string_view>

namespace m2h {

// The class of a paragraph that old-format books use as a heading.
inline constexpr std::string_view kHeadingClass = "tarnwick-heading";

// The body (in sanitizeHtml's normal form) with kHeadingClass on each paragraph that is set as
// a heading the old way: all its text, a line or two, in a <font size> larger than the text's
// own size (`textPixels`, in CSS pixels), as old-format books have <h1> to <h6>. A style sheet
// then keeps it with the text that follows, as it does the heading elements.
std::string markSizedHeadings(std::string_view body, double textPixels);

} // namespace m2h
