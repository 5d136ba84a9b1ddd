#pragma once

#include <string>
#include <string_view>

namespace m2h {

// The class of a table too wide for the text block even with every word on a line of its own;
// its cells may break words anywhere, the last resort that keeps it inside the margins.
inline constexpr std::string_view kWideTableClass = "tarnwick-wide";
// The element that holds one line of preformatted text.
inline constexpr std::string_view kCodeLineElement = "tarnwick-line";
// The class of a paragraph of code lines that keeps its spaces as preformatted text does.
inline constexpr std::string_view kCodeClass = "tarnwick-code";

// The body (in sanitizeHtml's normal form) with places where a line may break inside long runs
// of ASCII without a space, such as names in code and addresses: a <wbr> after a sign ('/',
// '.', '_' and the like) once a run is long, and after 32 characters without one. The text
// stays as it is, and a line still breaks at a space where one fits; a table of code keeps
// its columns to the width of their words. Letters of other scripts follow their own rules.
std::string breakLongRuns(std::string_view body);

// The body with kWideTableClass on each table whose narrowest layout, every word on a line of
// its own, is wider than a text block of `textWidthEms` em of body type.
std::string markWideTables(std::string_view body, double textWidthEms);

// The body with each line of preformatted text (<pre>, <xmp>, <listing>) in an element of its
// own, kCodeLineElement, which a style sheet sets as a block with a hanging indent: a line
// too long for the page wraps, and its continuation is indented so that a reader sees it
// continue. The text, line ends included, stays as it is; inline elements open at a line's
// end close there and open again on the next line (without their id). Preformatted text
// holding anything but inline elements is left alone. Old-format books write preformatted
// text as a paragraph of monospace lines ended by <br>: such a paragraph gets kCodeClass,
// which keeps its spaces, and its lines are split so too.
std::string indentWrappedCode(std::string_view body);

} // namespace m2h
