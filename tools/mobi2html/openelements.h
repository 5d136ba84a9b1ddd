#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace m2h {

// Deeper than this no book goes; elements nested deeper lose their tags and keep their content.
inline constexpr size_t kDeepestNesting = 10000;

// The open elements of a body as an HTML parser sees them: a start tag may close an open <p>,
// <li>, <dt>, <dd> or table cell first, and an end tag closes its element with everything
// opened inside it. Each step costs the same at any depth. Element names are lower case.
class OpenElements
{
public:
    // The outermost `kept` elements (such as <html> and <body>) are never closed.
    explicit OpenElements(size_t kept = 0) : m_kept(kept) {}

    size_t size() const { return m_names.size(); }
    // How many elements stay open once a start tag, or an end tag, of `name` is read.
    size_t openAfterStart(std::string_view name) const;
    size_t openAfterEnd(std::string_view name) const;
    void push(const std::string &name);
    // Closes the innermost elements until `count` are open.
    void closeTo(size_t count);

private:
    // Where the innermost open element of that name is, the kept ones aside.
    size_t innermost(std::string_view name) const;
    // The innermost open element of that name above the nearest of `boundaries`.
    size_t openElement(std::string_view name,
                       std::initializer_list<std::string_view> boundaries) const;

    size_t m_kept;
    std::vector<std::string> m_names;
    // The places of the open elements of each name, innermost last.
    std::map<std::string, std::vector<size_t>, std::less<>> m_byName;
};

// The body, in the form sanitizeHtml writes, with the tags of elements nested deeper than
// `deepest` taken out; their text and everything else stays where it was.
std::string flattenDeepNesting(std::string_view body, size_t deepest = kDeepestNesting);

} // namespace m2h
