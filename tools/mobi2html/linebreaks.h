#pragma once

#include <string>
#include <string_view>

namespace m2h {

// The class of a table too wide for the text block even with every word on a line of its own;
// its cells may break words anywhere, the last resort that keeps it inside the margins.
inline constexpr std::string_view kWideTableClass = "tarnwick-wide";

// The body (in sanitizeHtml's normal form) with places where a line may break inside long runs
// of ASCII without a space, such as names in code and addresses: a <wbr> after a sign ('/',
// '.', '_' and the like) once a run is long, and after 32 characters without one. The text
// stays as it is, and a line still breaks at a space where one fits; a table of code keeps
// its columns to the width of their words. Letters of other scripts follow their own rules.
std::string breakLongRuns(std::string_view body);

// The body with kWideTableClass on each table whose narrowest layout, every word on a line of
// its own, is wider than a text block of `textWidthEms` em of body type.
std::string markWideTables(std::string_view body, double textWidthEms);

} // namespace m2h
