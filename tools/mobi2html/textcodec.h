#pragma once

#include <string>
#include <string_view>

namespace m2h {

std::string cp1252ToUtf8(std::string_view text);
// Text that is not valid UTF-8 is taken to be CP1252, the only other encoding old books use.
std::string toUtf8(std::string_view text);

// Escapes text for use in element content and double-quoted attribute values.
std::string escapeHtml(std::string_view text);

std::string toLower(std::string_view text);
// Without the white space of HTML and CSS (space, tab, line feed, return, form feed) at
// either end.
std::string_view trimSpace(std::string_view text);
// The value of a hexadecimal digit, or -1.
int hexValue(char c);
bool startsWithNoCase(std::string_view text, std::string_view prefix);

} // namespace m2h
