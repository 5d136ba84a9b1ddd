/*
 * Splits sanitized HTML into text and tags in one forward pass and answers small questions about
 * tag names and classes. Each call to next() moves the position past one whole token and then
 * fills the caller's token from that slice. The raw text is a view into the input, so the input
 * must outlive the tokens, while names and decoded attribute values are copies.
 */
#include "htmltokens.h"

#include "htmlsanitizer.h"
#include "textcodec.h"

#include <algorithm>
#include <array>

namespace m2h {

bool isHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

const std::string *HtmlToken::attribute(std::string_view attributeName) const
{
    // With duplicate attributes the first one wins. The pointer leads into this token, so passing
    // the token to next() again invalidates it.
    for (const auto &[name, value] : attributes) {
        if (name == attributeName)
            return &value;
    }
    return nullptr;
}

bool HtmlTokens::next(HtmlToken &token)
{
    // The caller reuses one token, so whatever the last tag left must go; text tokens return
    // before any of these are set.
    token.attributes.clear();
    token.name.clear();
    token.selfClosing = false;
    if (m_pos >= m_html.size())
        return false;
    const size_t start = m_pos;
    if (m_html[m_pos] != '<') {
        const size_t lt = m_html.find('<', m_pos);
        m_pos = lt == std::string_view::npos ? m_html.size() : lt;
        token.kind = HtmlToken::Text;
        token.raw = m_html.substr(start, m_pos - start);
        return true;
    }
    // The first '>' ends the tag even inside quotes, which relies on values having it escaped.
    // Without one, the tag runs to the end of the input.
    const size_t gt = m_html.find('>', m_pos);
    m_pos = gt == std::string_view::npos ? m_html.size() : gt + 1;
    token.raw = m_html.substr(start, m_pos - start);
    std::string_view inner = token.raw.substr(1);
    if (inner.ends_with('>'))
        inner.remove_suffix(1);
    token.kind = HtmlToken::StartTag;
    if (inner.starts_with('/')) {
        token.kind = HtmlToken::EndTag;
        inner.remove_prefix(1);
    }
    // The slash goes before the name is read, or "<br/>" would be named "br/".
    if (inner.ends_with('/')) {
        token.selfClosing = true;
        inner.remove_suffix(1);
    }
    size_t i = 0;
    while (i < inner.size() && !isHtmlSpace(inner[i]))
        ++i;
    token.name = toLower(inner.substr(0, i));
    while (i < inner.size()) {
        while (i < inner.size() && isHtmlSpace(inner[i]))
            ++i;
        const size_t nameStart = i;
        while (i < inner.size() && !isHtmlSpace(inner[i]) && inner[i] != '=')
            ++i;
        // No name was read: either only trailing space was left, as in "<br />", or a stray '='
        // stands here. Stopping also keeps the loop from spinning in place.
        if (i == nameStart)
            break;
        std::string name = toLower(inner.substr(nameStart, i - nameStart));
        std::string value;
        // An attribute without a quoted value keeps an empty string, so it still counts as
        // present.
        if (i + 1 < inner.size() && inner[i] == '=' && inner[i + 1] == '"') {
            const size_t valueStart = i + 2;
            size_t valueEnd = inner.find('"', valueStart);
            if (valueEnd == std::string_view::npos)
                valueEnd = inner.size();
            value = decodeEntities(inner.substr(valueStart, valueEnd - valueStart));
            // After an unclosed quote this is one past the end, which the loop conditions
            // tolerate.
            i = valueEnd + 1;
        }
        token.attributes.emplace_back(std::move(name), std::move(value));
    }
    return true;
}

bool isVoidElement(std::string_view name)
{
    static constexpr std::array<std::string_view, 14> kVoid = {
        "area",  "base", "br",   "col",   "embed",  "hr",    "img",
        "input", "link", "meta", "param", "source", "track", "wbr"};
    for (const auto v : kVoid) {
        if (v == name)
            return true;
    }
    return false;
}

bool isPhrasingElement(std::string_view name)
{
    static constexpr std::array<std::string_view, 32> kPhrasing = {
        "a",      "abbr", "b",   "bdi", "bdo",  "big",   "br",   "cite",
        "code",   "del",  "dfn", "em",  "font", "i",     "img",  "ins",
        "kbd",    "mark", "q",   "s",   "samp", "small", "span", "strike",
        "strong", "sub",  "sup", "tt",  "u",    "var",   "wbr",  "tarnwick-run"};
    return std::find(kPhrasing.begin(), kPhrasing.end(), name) != kPhrasing.end();
}

std::string withClass(std::string_view startTag, std::string_view className)
{
    std::string tag(startTag);
    const size_t value = tag.find(" class=\"");
    if (value != std::string::npos) {
        // The 8 skips ` class="`, so adding "b" to `<p class="a">` gives `<p class="b a">`.
        tag.insert(value + 8, std::string(className) + ' ');
        return tag;
    }
    // Starts after '<' and stops at the end of the name, so `<br/>` becomes `<br class="b"/>`.
    size_t nameEnd = 1;
    while (nameEnd < tag.size() && tag[nameEnd] != ' ' && tag[nameEnd] != '>' &&
           tag[nameEnd] != '/')
        ++nameEnd;
    tag.insert(nameEnd, " class=\"" + std::string(className) + '"');
    return tag;
}

} // namespace m2h
