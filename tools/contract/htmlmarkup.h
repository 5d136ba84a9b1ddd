#pragma once

#include <cstddef>
#include <string_view>

// Reading the markup of the HTML that mobi2html writes and the renderers read.
namespace htmlmarkup {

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

} // namespace htmlmarkup
