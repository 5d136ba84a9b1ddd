#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

// The HTML that mobi2html writes and the renderers read, and reading its markup.
namespace htmlmarkup {

// The HTML is set for Debian's wkhtmltopdf, which prints a CSS pixel at about 0.553 pt on
// every page size; its first style rule zooms the document ("html { zoom: 1.243 ... }") so
// that the book's body text prints at reading size there. Another renderer scales that zoom
// by the ratio of the sizes it prints a pixel at.
inline constexpr double kWebKitPointsPerPixel = 0.553;
inline constexpr std::string_view kZoomRule = "html { zoom: ";

// The '>' that ends the tag starting at `pos`, skipping any inside quoted attribute values;
// npos when the tag does not end.
inline size_t TagEnd(std::string_view text, size_t pos)
{
    char quote = 0;
    for (size_t i = pos; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

// Blocks (lower-case names) that may close before a page break and open again after it
// without changing what prints: no numbering, counting or table layout restarts in them.
inline bool MayCloseAndOpenAgain(std::string_view name)
{
    static constexpr std::array<std::string_view, 12> kPlain = {
        "div",    "section", "article", "main", "aside",  "header",
        "footer", "nav",     "center",  "body", "figure", "blockquote"};
    return std::ranges::find(kPlain, name) != kPlain.end();
}

} // namespace htmlmarkup
