/*
 * Gathers a book's table of contents, the address of its contents page and the name of its cover.
 * Entries come either from an NCX, where open navPoint tags give the nesting, or from index
 * entries with parent numbers, which are put in depth-first order. Both ways yield a flat vector
 * whose level field carries the tree. The contents page and the cover are taken from the first tag
 * that fits, and an empty string means none was found.
 */
#include "booktoc.h"

#include "htmlsanitizer.h"
#include "htmltokens.h"
#include "textcodec.h"

namespace m2h {

namespace {

// The guide's "toc" reference among the tags of XML or sanitized HTML.
std::string tocReference(std::string_view markup)
{
    HtmlTokens tokens(markup);
    HtmlToken token;
    while (tokens.next(token)) {
        if (token.kind != HtmlToken::StartTag || token.name != "reference")
            continue;
        const std::string *type = token.attribute("type");
        const std::string *href = token.attribute("href");
        if (type && href && toLower(*type) == "toc" && !href->empty())
            return *href;
    }
    return {};
}

} // namespace

std::vector<TocEntry> readNcx(std::string_view ncx)
{
    std::vector<TocEntry> entries;
    std::vector<size_t> open; // entries of the navPoints that enclose the current position
    bool inText = false;
    std::string text;
    HtmlTokens tokens(ncx);
    HtmlToken token;
    while (tokens.next(token)) {
        if (token.kind == HtmlToken::Text) {
            if (inText)
                text += token.raw;
            continue;
        }
        const bool start = token.kind == HtmlToken::StartTag;
        if (token.name == "navpoint") {
            if (start && !token.selfClosing) {
                // The push comes first, so the size of open is already this entry's level: 1 for
                // an outer navPoint, 2 for one inside it. The stack holds indexes because growing
                // entries can move its elements.
                open.push_back(entries.size());
                entries.push_back({int(open.size()), {}, {}});
            } else if (!start && !open.empty()) {
                open.pop_back();
            }
        } else if (token.name == "text" && !open.empty()) {
            if (start) {
                inText = true;
                text.clear();
            } else if (inText) {
                inText = false;
                // Only the entry's own label, not a later one inside a child.
                TocEntry &entry = entries[open.back()];
                if (entry.title.empty())
                    entry.title = plainText(text);
            }
        } else if (token.name == "content" && start && !open.empty()) {
            if (const std::string *src = token.attribute("src"))
                entries[open.back()].href = *src;
        }
    }
    // Done only after the loop, because erasing earlier would shift the indexes held in open.
    // Children of a dropped entry stay, with the level they had.
    std::erase_if(entries, [](const TocEntry &e) { return e.href.empty() || e.title.empty(); });
    return entries;
}

std::vector<TocEntry> nestToc(const std::vector<TocEntry> &entries, const std::vector<int> &parents)
{
    const size_t none = entries.size();
    std::vector<std::vector<size_t>> children(entries.size() + 1); // the last: the top level
    for (size_t i = 0; i < entries.size(); ++i) {
        // Accepting only a parent earlier than i rules out cycles, so each entry is reached once
        // from the top. With parents -1, -1, 0, 1 the top holds 0 and 1, and the result runs 0, 2,
        // 1, 3 with levels 1, 2, 1, 2.
        const int parent = parents[i];
        children[parent >= 0 && size_t(parent) < i ? size_t(parent) : none].push_back(i);
    }
    std::vector<TocEntry> nested;
    nested.reserve(entries.size());
    // Each open entry with the position of its next child to visit.
    std::vector<std::pair<size_t, size_t>> stack = {{none, 0}};
    while (!stack.empty()) {
        auto &[entry, next] = stack.back();
        if (next == children[entry].size()) {
            stack.pop_back();
            continue;
        }
        // next refers into the stack, so it is advanced before emplace_back, which may move the
        // elements.
        const size_t child = children[entry][next++];
        nested.push_back(entries[child]);
        nested.back().level = int(stack.size());
        stack.emplace_back(child, 0);
    }
    return nested;
}

std::string guideTocHref(std::string_view opf, const std::vector<std::string> &parts)
{
    if (std::string href = tocReference(opf); !href.empty())
        return href;
    // Old-format books keep their guide in the head of the text.
    for (const auto &part : parts) {
        // The limit bounds the copy made for each part. The position found in the lower-case copy
        // also cuts the original below, so toLower has to keep byte positions.
        const std::string lower = toLower(part.substr(0, std::min<size_t>(part.size(), 65536)));
        const size_t headEnd = lower.find("</head");
        if (headEnd == std::string::npos)
            continue;
        if (std::string href =
                tocReference(sanitizeHtml(std::string_view(part).substr(0, headEnd)));
            !href.empty())
            return href;
    }
    return {};
}

std::string coverResource(std::string_view opf)
{
    HtmlTokens tokens(opf);
    HtmlToken token;
    while (tokens.next(token)) {
        if (token.kind != HtmlToken::StartTag || token.name != "meta")
            continue;
        const std::string *name = token.attribute("name");
        const std::string *content = token.attribute("content");
        if (name && content && toLower(*name) == "cover")
            return *content;
    }
    return {};
}

std::string plainText(std::string_view markup)
{
    std::string text;
    HtmlTokens tokens(markup);
    HtmlToken token;
    while (tokens.next(token)) {
        if (token.kind == HtmlToken::Text)
            text += decodeEntities(token.raw);
        else if (token.name == "br")
            text += ' ';
    }
    std::string collapsed;
    // Entities are decoded by now, so blanks written as entities collapse too. Leading blanks are
    // dropped and a run leaves one space, hence at most one is left to remove at the end: " A<br>
    // B " becomes "A B".
    for (const char c : text) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
        if (!space)
            collapsed += c;
        else if (!collapsed.empty() && collapsed.back() != ' ')
            collapsed += ' ';
    }
    if (!collapsed.empty() && collapsed.back() == ' ')
        collapsed.pop_back();
    return collapsed;
}

} // namespace m2h
