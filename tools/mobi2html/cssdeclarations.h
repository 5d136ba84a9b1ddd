#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace m2h {

// Rewrites chosen declarations of CSS in the form sanitizeCss writes. `rewrite` gets each
// declaration's property in lower case and its value without surrounding blanks, and returns
// the value to write instead, or nothing to keep it. Declarations inside @font-face and other
// at-rules that hold no style rules are left alone. `declarationList` reads the CSS as the
// content of a style attribute.
using DeclarationRewriter =
    std::function<std::optional<std::string>(std::string_view property, std::string_view value)>;
std::string rewriteDeclarations(std::string_view css, bool declarationList,
                                const DeclarationRewriter &rewrite);

// Position just past the string that starts at `pos` (its quote), escapes included.
size_t skipCssString(std::string_view css, size_t pos);

// Position of the first of `stops` from `pos` on that is outside strings, brackets and
// parentheses, or the end of the text.
size_t findCssTopLevel(std::string_view css, size_t pos, std::string_view stops);

// Splits a value at its top-level commas (outside strings and brackets); parts are trimmed.
std::vector<std::string_view> splitCssList(std::string_view value);

} // namespace m2h
