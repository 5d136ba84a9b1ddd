/*
 * Walks the tokens of a body once, counts text blocks and, at a page break with enough of them
 * behind it, writes end and start tags that split the open containers in two. Two stacks move in
 * step: `open` decides how many elements a tag leaves open, `elements` keeps the names and start
 * tags that a cut has to write. Between cuts the body is copied in whole stretches.
 */
#include "flowgroups.h"

#include "htmlmarkup.h"
#include "htmlsanitizer.h"
#include "htmltokens.h"
#include "openelements.h"

#include <algorithm>
#include <array>
#include <vector>

namespace m2h {

namespace {

// Blocks of text, which make a flow long; the containers around them do not.
bool isTextBlock(std::string_view name)
{
    static constexpr std::array<std::string_view, 12> kBlocks = {
        "p", "h1", "h2", "h3", "h4", "h5", "h6", "li", "dt", "dd", "pre", "table"};
    return std::ranges::find(kBlocks, name) != kBlocks.end();
}

// A start tag of the normal form without its id.
std::string withoutId(std::string_view startTag)
{
    // The leading space keeps names that merely end in id from matching; <div id="x" class="a">
    // becomes <div class="a">.
    const size_t at = startTag.find(" id=\"");
    if (at == std::string_view::npos)
        return std::string(startTag);
    const size_t end = startTag.find('"', at + 5);
    if (end == std::string_view::npos)
        return std::string(startTag);
    return std::string(startTag.substr(0, at)) + std::string(startTag.substr(end + 1));
}

struct OpenElement
{
    std::string name;
    std::string_view startTag;
};

} // namespace

std::string groupLongFlows(std::string_view body, size_t blocksPerGroup)
{
    OpenElements open;
    std::vector<OpenElement> elements; // the open ones, outermost first
    std::string out;
    size_t copied = 0;
    size_t blocks = 0;       // since the last cut
    bool afterBreak = false; // since a page break ended, nothing but end tags and white space
    // Cuts before the token at `position`, if it may.
    const auto cut = [&](size_t position) {
        // Cleared even when no cut follows, so a page break gets one try; `blocks` is kept then,
        // and the next break tries again.
        afterBreak = false;
        if (blocks < blocksPerGroup || elements.empty() ||
            !std::ranges::all_of(elements, [](const OpenElement &element) {
                return htmlmarkup::MayCloseAndOpenAgain(element.name);
            }))
            return;
        out.append(body.substr(copied, position - copied));
        // Innermost closes first and outermost opens first, which keeps the nesting: a section in
        // a div gives </section></div><div><section>.
        for (auto element = elements.rbegin(); element != elements.rend(); ++element)
            out += "</" + element->name + '>';
        for (const OpenElement &element : elements)
            out += withoutId(element.startTag);
        copied = position;
        blocks = 0;
    };
    HtmlTokens tokens(body);
    HtmlToken token;
    while (true) {
        const size_t position = tokens.position();
        if (!tokens.next(token))
            break;
        if (token.kind == HtmlToken::Text) {
            if (afterBreak && token.raw.find_first_not_of(" \t\n\r\f") != std::string_view::npos)
                cut(position);
            continue;
        }
        if (token.kind == HtmlToken::EndTag) {
            // The number of elements left open, so elements[after] is the outermost one this tag
            // closes.
            const size_t after = open.openAfterEnd(token.name);
            if (after < elements.size() && elements[after].startTag == kPageBreakStart)
                afterBreak = true;
            open.closeTo(after);
            elements.resize(std::min(after, elements.size()));
            continue;
        }
        // Done before the block is counted, since it belongs to the new group.
        if (afterBreak)
            cut(position);
        if (isTextBlock(token.name))
            ++blocks;
        if (isVoidElement(token.name) || token.selfClosing)
            continue;
        const size_t after = open.openAfterStart(token.name);
        open.closeTo(after);
        elements.resize(std::min(after, elements.size()));
        open.push(token.name);
        elements.push_back({token.name, token.raw});
    }
    // No cut was made: one needs an open element, so it cannot fall at position 0.
    if (copied == 0)
        return std::string(body);
    out.append(body.substr(copied));
    return out;
}

} // namespace m2h
