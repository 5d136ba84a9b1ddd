#include "sizedheadings.h"

#include "htmltokens.h"

#include <vector>

namespace m2h {

namespace {

// More text than this is a paragraph in large type, not a heading.
constexpr size_t kLongestHeading = 200;

// Whether a <font size> value is above the default size 3.
bool isLarge(const std::string *size)
{
    if (!size || size->empty())
        return false;
    if ((*size)[0] == '+')
        return size->size() > 1 && (*size)[1] >= '1' && (*size)[1] <= '9';
    return size->size() == 1 && (*size)[0] >= '4' && (*size)[0] <= '7';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Elements a heading's text may sit in.
bool isPhrase(std::string_view name)
{
    static constexpr std::string_view kPhrase[] = {
        "a",    "b",      "big", "em",           "font", "i",   "img",
        "span", "strong", "u",   "tarnwick-run", "br",   "wbr", "small"};
    for (const std::string_view phrase : kPhrase) {
        if (name == phrase)
            return true;
    }
    return false;
}

} // namespace

std::string markSizedHeadings(std::string_view body)
{
    std::string out;
    out.reserve(body.size() + 1024);
    size_t copied = 0;
    HtmlTokens tokens(body);
    HtmlToken token;
    while (true) {
        const size_t start = tokens.position();
        if (!tokens.next(token))
            break;
        if (token.kind != HtmlToken::StartTag || token.name != "p" || token.selfClosing)
            continue;
        const size_t tagEnd = tokens.position();
        // The paragraph's content: each piece of text, and whether a large <font> holds it.
        std::vector<bool> large; // of the <font> elements open, whether each is large
        size_t largeOpen = 0;
        size_t text = 0;
        bool heading = true;
        HtmlToken inner;
        while (tokens.next(inner)) {
            if (inner.kind == HtmlToken::Text) {
                for (const char c : inner.raw) {
                    if (!isSpace(c)) {
                        ++text;
                        heading = heading && largeOpen > 0;
                    }
                }
                continue;
            }
            if (inner.name == "p" || !isPhrase(inner.name)) {
                heading = heading && inner.name == "p" && inner.kind == HtmlToken::EndTag;
                break;
            }
            if (inner.name != "font")
                continue;
            if (inner.kind == HtmlToken::StartTag) {
                large.push_back(isLarge(inner.attribute("size")));
                largeOpen += large.back();
            } else if (!large.empty()) {
                largeOpen -= large.back();
                large.pop_back();
            }
        }
        if (!heading || text == 0 || text > kLongestHeading)
            continue;
        out.append(body.substr(copied, start - copied));
        out += withClass(body.substr(start, tagEnd - start), kHeadingClass);
        copied = tagEnd;
    }
    out.append(body.substr(copied));
    return out;
}

} // namespace m2h
