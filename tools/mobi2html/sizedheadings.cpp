#include "sizedheadings.h"

#include "htmltokens.h"

#include <algorithm>
#include <vector>

namespace m2h {

namespace {

// More text than this is a paragraph in large type, not a heading.
constexpr size_t kLongestHeading = 200;

// The size in pixels that a <font size> value gives, or 0: 1 to 7, or relative to 3.
double fontPixels(const std::string *size)
{
    static constexpr double kPixels[] = {10, 13, 16, 18, 24, 32, 48};
    if (!size || size->empty())
        return 0;
    const bool relative = (*size)[0] == '+' || (*size)[0] == '-';
    const std::string_view digits = std::string_view(*size).substr(relative ? 1 : 0);
    if (digits.empty() || digits[0] < '0' || digits[0] > '9')
        return 0;
    const int number = digits[0] - '0';
    const int step = relative ? 3 + ((*size)[0] == '+' ? number : -number) : number;
    return kPixels[std::clamp(step, 1, 7) - 1];
}

} // namespace

std::string markSizedHeadings(std::string_view body, double textPixels)
{
    // Larger than the text by a tenth or more.
    const double headingPixels = textPixels * 1.1;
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
                    if (!isHtmlSpace(c)) {
                        ++text;
                        heading = heading && largeOpen > 0;
                    }
                }
                continue;
            }
            if (inner.name == "p" || !isPhrasingElement(inner.name)) {
                heading = heading && inner.name == "p" && inner.kind == HtmlToken::EndTag;
                break;
            }
            if (inner.name != "font")
                continue;
            if (inner.kind == HtmlToken::StartTag) {
                large.push_back(fontPixels(inner.attribute("size")) >= headingPixels);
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
