/*
 * Follows which elements are open while markup is read, and uses that to take out the tags of
 * elements nested too deep. The open names form a stack, and a map keeps each name's places in it,
 * so the innermost element of a name is found without walking the stack. The openAfter queries
 * change nothing; they return a count that the caller hands to closeTo before it pushes a new
 * element.
 */
#include "openelements.h"

#include "htmltokens.h"

#include <algorithm>
#include <array>

namespace m2h {

namespace {

// Being the largest size_t, this drops out of every std::min with a real count, so an element that
// is not open closes nothing.
constexpr size_t kNone = SIZE_MAX;

// Start tags that close an open <p>.
constexpr std::array<std::string_view, 30> kClosesParagraph = {
    "address", "article",  "aside",      "blockquote", "center", "details", "dir",  "div",
    "dl",      "fieldset", "figcaption", "figure",     "footer", "form",    "h1",   "h2",
    "h3",      "h4",       "h5",         "h6",         "header", "hr",      "main", "menu",
    "ol",      "p",        "pre",        "section",    "table",  "ul"};

bool closesParagraph(std::string_view name)
{
    return std::find(kClosesParagraph.begin(), kClosesParagraph.end(), name) !=
           kClosesParagraph.end();
}

} // namespace

size_t OpenElements::innermost(std::string_view name) const
{
    const auto found = m_byName.find(name);
    if (found == m_byName.end() || found->second.empty() || found->second.back() < m_kept)
        return kNone;
    return found->second.back();
}

size_t OpenElements::openElement(std::string_view name,
                                 std::initializer_list<std::string_view> boundaries) const
{
    const size_t element = innermost(name);
    if (element == kNone)
        return kNone;
    // A boundary opened inside the element shields it: with li at place 0 and ul at place 1, a new
    // <li> starts a nested list item and leaves the outer one open.
    for (const std::string_view boundary : boundaries) {
        if (const size_t below = innermost(boundary); below != kNone && below > element)
            return kNone;
    }
    return element;
}

size_t OpenElements::openAfterStart(std::string_view name) const
{
    // Each implied end closes from an element inward, and those inside one that another
    // closes go with it: the outermost of them decides.
    size_t open = size();
    const auto close = [&](size_t element) { open = std::min(open, element); };
    if (closesParagraph(name))
        close(openElement("p", {"table", "td", "th", "caption", "button", "object"}));
    if (name == "li") {
        // With ul, li and p open, the old li is at place 1, so one element stays open and the p
        // goes with the li.
        close(openElement("li", {"ul", "ol", "menu", "dir", "table"}));
    } else if (name == "dt" || name == "dd") {
        const size_t dd = openElement("dd", {"dl", "table"});
        close(dd != kNone ? dd : openElement("dt", {"dl", "table"}));
    } else if (name == "td" || name == "th" || name == "tr") {
        close(openElement("td", {"table"}));
        close(openElement("th", {"table"}));
        if (name == "tr")
            close(openElement("tr", {"table"}));
    }
    return open;
}

size_t OpenElements::openAfterEnd(std::string_view name) const
{
    // An element's place equals the number of elements outside it, so it serves directly as the
    // count to keep. An end tag that matches nothing keeps them all.
    return std::min(innermost(name), size());
}

void OpenElements::push(const std::string &name)
{
    // The place must be taken before the name is added, while the size is still the new element's
    // index.
    m_byName[name].push_back(m_names.size());
    m_names.push_back(name);
}

void OpenElements::closeTo(size_t count)
{
    count = std::max(count, m_kept);
    while (m_names.size() > count) {
        // Places of one name only rise, so the last one recorded belongs to the element on top of
        // the stack. Both containers must shrink together.
        m_byName.find(m_names.back())->second.pop_back();
        m_names.pop_back();
    }
}

std::string flattenDeepNesting(std::string_view body, size_t deepest)
{
    OpenElements open;
    // Elements left out, by name: their end tags are the next ones of that name.
    std::map<std::string, size_t, std::less<>> flattened;
    std::string out;
    size_t copied = 0;
    HtmlTokens tokens(body);
    HtmlToken token;
    while (true) {
        const size_t position = tokens.position();
        if (!tokens.next(token))
            break;
        if (token.kind == HtmlToken::Text)
            continue;
        if (token.kind == HtmlToken::StartTag) {
            if (isVoidElement(token.name) || token.selfClosing)
                continue;
            const size_t after = open.openAfterStart(token.name);
            // The stack never grows past `deepest`, so reaching it here means the tag would close
            // nothing, and dropping it leaves the stack right. At the limit, an <li> that first
            // closes its sibling still fits and is kept.
            if (after < deepest) {
                open.closeTo(after);
                open.push(token.name);
                continue;
            }
            ++flattened[token.name];
        } else {
            const auto left = flattened.find(token.name);
            if (left == flattened.end() || left->second == 0) {
                open.closeTo(open.openAfterEnd(token.name));
                continue;
            }
            --left->second;
        }
        // Copies what lies between the last dropped tag and this one, then skips the tag itself.
        out.append(body.substr(copied, position - copied));
        copied = tokens.position();
    }
    if (copied == 0)
        return std::string(body);
    out.append(body.substr(copied));
    return out;
}

} // namespace m2h
