#pragma once

#include <string>
#include <string_view>

namespace m2h {

// Rewrites a style sheet so that it loads nothing from outside the output folder: url() and
// strings given to functions or @import that point elsewhere are replaced. Comments are dropped
// and '<' and '&' are written as CSS escapes, so the result is also safe inside <style> of
// HTML or SVG. Text set not to wrap (white-space nowrap or pre) is let wrap, since a line
// wider than the page would make the renderer shrink every page; vertical writing modes
// become horizontal. A picture in a data: address that `pictures` (if given) does not admit
// goes as one from elsewhere does.
class PictureGuard;
std::string sanitizeCss(std::string_view css, PictureGuard *pictures = nullptr);

} // namespace m2h
