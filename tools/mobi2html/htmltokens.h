#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace m2h {

// One piece of the HTML that sanitizeHtml writes: text, a start tag or an end tag.
struct HtmlToken
{
    enum Kind { Text, StartTag, EndTag };
    Kind kind = Text;
    std::string_view raw; // exactly as written, tag brackets included
    std::string name;     // lower case; empty for text
    std::vector<std::pair<std::string, std::string>> attributes; // lower-case names, decoded values
    bool selfClosing = false;

    // The decoded value of an attribute, or nullptr.
    const std::string *attribute(std::string_view attributeName) const;
};

// Reads the normal form that sanitizeHtml writes, and only that: outside tags '<' never
// appears, and every attribute value is double-quoted and escaped. <style> content is CSS in
// which '<' is escaped, so it comes back as text like any other.
class HtmlTokens
{
public:
    explicit HtmlTokens(std::string_view html) : m_html(html) {}

    // False at the end of the text.
    bool next(HtmlToken &token);
    size_t position() const { return m_pos; }

private:
    std::string_view m_html;
    size_t m_pos = 0;
};

// Whether a character is white space as HTML counts it.
bool isHtmlSpace(char c);

// Elements that never have content or an end tag.
bool isVoidElement(std::string_view name);

// Elements that sit inside a line of text (<b>, <font>, <a>, <br>, <img> and their kin).
bool isPhrasingElement(std::string_view name);

// A start tag in the normal form with `className` added to its classes, first.
std::string withClass(std::string_view startTag, std::string_view className);

} // namespace m2h
