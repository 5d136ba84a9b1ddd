/*
 * Rewrites a book's body so that its internal links lead to numbered places, sets a marker at each
 * such place and builds the outline from the same numbers. The body is read twice: the first pass
 * notes ids, links, headings and boundaries, the second writes the body out again. Between them
 * the outline is planned, and the elements that links or outline entries lead to get their
 * numbers. Both passes count start tags from 0 and meet only through that count, so what one
 * counts the other must count too.
 */
#include "booklinks.h"

#include "htmlsanitizer.h"
#include "htmltokens.h"
#include "textcodec.h"

#include <algorithm>
#include <array>
#include <climits>
#include <unordered_map>

namespace m2h {

namespace {

// Larger than an element's number can be, so the range check in targetOf() turns it into 0 without
// a test of its own.
constexpr size_t kNowhere = SIZE_MAX;

struct Link
{
    size_t position = 0;
    std::string fragment; // the id an internal link points to
    // Filled in at the closing tag, so an area, a self-closing link or one left open keeps it
    // empty and is passed over when the contents page is read.
    std::string text;
    int depth = 0; // lists and quotes around it
};

struct Heading
{
    int level = 0;
    size_t element = 0;
    std::string text;
};

// An outline entry before places have numbers. An entry whose address is not found keeps kNowhere
// here and stays in the outline with target 0.
struct Planned
{
    int level = 1;
    std::string title;
    size_t element = kNowhere;
};

bool isListLike(std::string_view name)
{
    static constexpr std::array<std::string_view, 6> kNames = {"ul",   "ol",  "dl",
                                                               "menu", "dir", "blockquote"};
    return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

// The length is tested first, so both characters can be read. "h2" gives 2, while "h4" and "hr"
// give 0, which callers take for no heading.
int headingLevel(std::string_view name)
{
    return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '3' ? name[1] - '0'
                                                                                  : 0;
}

bool isLinkTag(std::string_view name)
{
    return name == "a" || name == "area";
}

std::string trimmed(std::string_view text)
{
    const size_t begin = text.find_first_not_of(" \t\n\r\f");
    if (begin == std::string_view::npos)
        return {};
    const size_t end = text.find_last_not_of(" \t\n\r\f");
    return std::string(text.substr(begin, end - begin + 1));
}

// Addresses outside the book that a link may keep. With another scheme or a relative path, the
// link loses its href in rewriteHref().
bool isKeptAddress(std::string_view href)
{
    return startsWithNoCase(href, "http://") || startsWithNoCase(href, "https://") ||
           startsWithNoCase(href, "mailto:");
}

// Elements whose start begins a new line of their own.
bool isBlockElement(std::string_view name)
{
    static constexpr std::string_view kBlocks[] = {
        "address", "article", "aside", "blockquote", "body",    "caption", "center",
        "dd",      "div",     "dt",    "figcaption", "figure",  "footer",  "h1",
        "h2",      "h3",      "h4",    "h5",         "h6",      "header",  "li",
        "main",    "nav",     "p",     "pre",        "section", "td",      "th"};
    return std::ranges::find(kBlocks, name) != std::end(kBlocks);
}

// The renderer draws a link annotation for any link with a box, however small (see the base
// style): the class makes the empty link one pixel wide and takes the width back, so that it
// changes nothing on the page. First in a block it is an inline box, which costs the renderer
// little; inside other inline elements only an inline block gets a box.
std::string marker(int target, bool atBlockStart)
{
    return "<a class=\"" + std::string(atBlockStart ? kBlockStartMarkerClass : kMarkerClass) +
           "\" href=\"" + std::string(finishnotes::kAnchorPrefix) + std::to_string(target) +
           "\"></a>";
}

std::string writeTag(const HtmlToken &token)
{
    std::string tag = "<" + token.name;
    for (const auto &[name, value] : token.attributes)
        tag += ' ' + name + "=\"" + escapeHtml(value) + '"';
    return tag + (token.selfClosing ? "/>" : ">");
}

// Serves one body and one run(): survey() adds to the members without clearing them. The body is
// only viewed, so its text must outlive the object.
class BodyLinker
{
public:
    explicit BodyLinker(std::string_view body) : m_body(body) {}

    LinkedBody run(const std::vector<TocEntry> &toc, std::string_view guideToc)
    {
        survey();
        // The sources are tried in turn, the next only when the one before gave no entry at all. A
        // table of contents with entries is therefore used even if none of its addresses is found
        // in the body.
        std::vector<Planned> planned = fromToc(toc);
        if (planned.empty())
            planned = fromContentsPage(guideToc);
        if (planned.empty())
            planned = fromHeadings();
        // Needs the finished plan, since outline entries mark places too, and must come before the
        // outline and the rewriting: until then targetOf() gives 0 for every element.
        numberTargets(planned);

        LinkedBody linked;
        for (const Planned &entry : planned)
            linked.outline.push_back({entry.level, targetOf(entry.element), entry.title});
        linked.html = rewrite();
        return linked;
    }

private:
    size_t elementOf(std::string_view href) const
    {
        return href.starts_with('#') ? elementWithId(href.substr(1)) : kNowhere;
    }

    size_t elementWithId(std::string_view id) const
    {
        const auto found = m_ids.find(std::string(id));
        return found == m_ids.end() ? kNowhere : found->second;
    }

    int targetOf(size_t element) const
    {
        return element < m_targetOf.size() ? m_targetOf[element] : 0;
    }

    void survey()
    {
        HtmlTokens tokens(m_body);
        HtmlToken token;
        size_t element = 0;
        int depth = 0;
        size_t linkStart = kNowhere; // where the text of the open link or heading begins
        size_t headingStart = kNowhere;
        while (true) {
            // Taken before the token is read, so it is where the token's tag begins: the end of
            // the text for a closing tag, the element's position for a start tag.
            const size_t position = tokens.position();
            if (!tokens.next(token))
                break;
            if (token.kind == HtmlToken::EndTag) {
                // A stray closing tag must not push the depth below 0, or links after it would
                // seem shallower than they are.
                if (isListLike(token.name))
                    depth = std::max(0, depth - 1);
                if (token.name == "a" && linkStart != kNowhere) {
                    m_links.back().text = plainText(m_body.substr(linkStart, position - linkStart));
                    linkStart = kNowhere;
                }
                if (headingLevel(token.name) && headingStart != kNowhere) {
                    m_headings.back().text =
                        plainText(m_body.substr(headingStart, position - headingStart));
                    headingStart = kNowhere;
                }
                continue;
            }
            if (token.kind != HtmlToken::StartTag)
                continue;
            const size_t index = element++;
            m_elementPositions.push_back(position);
            for (const char *key : {"id", "name"}) {
                const std::string *id = token.attribute(key);
                // An id counts on any element, a name only on an anchor. Empty ones are left out
                // because links out of the book have an empty fragment, which must find nothing.
                // On a duplicate, emplace keeps the first element.
                if (id && !id->empty() && (key[0] == 'i' || token.name == "a"))
                    m_ids.emplace(*id, index);
            }
            if (token.raw == kPageBreakStart)
                m_boundaries.push_back(position);
            if (isListLike(token.name))
                ++depth;
            if (isLinkTag(token.name)) {
                const std::string *id = token.attribute("id");
                // "part" and exactly five more characters, which are not checked to be digits:
                // "part00012" is a boundary, "part12" is not.
                if (id && id->starts_with("part") && id->size() == 9)
                    m_boundaries.push_back(position); // where a file of the book began
                if (const std::string *href = token.attribute("href")) {
                    m_links.push_back({position, {}, {}, depth});
                    const std::string h = trimmed(*href);
                    if (h.starts_with('#'))
                        m_links.back().fragment = h.substr(1);
                    if (token.name == "a" && !token.selfClosing)
                        linkStart = tokens.position();
                }
            }
            if (const int level = headingLevel(token.name); level && !token.selfClosing) {
                m_headings.push_back({level, index, {}});
                headingStart = tokens.position();
            }
        }
    }

    std::vector<Planned> fromToc(const std::vector<TocEntry> &toc) const
    {
        std::vector<Planned> planned;
        for (const TocEntry &entry : toc)
            planned.push_back({entry.level, entry.title, elementOf(entry.href)});
        return planned;
    }

    // The links of the contents page, from its anchor to the next page break or book file.
    std::vector<Planned> fromContentsPage(std::string_view guideToc) const
    {
        const size_t start = elementOf(guideToc);
        if (start == kNowhere)
            return {};
        const size_t from = m_elementPositions[start];
        size_t to = m_body.size();
        // Takes the nearest boundary after the anchor. One at the anchor's own position does not
        // count, or the contents page would end where it begins.
        for (const size_t boundary : m_boundaries) {
            if (boundary > from && boundary < to)
                to = boundary;
        }
        std::vector<const Link *> links;
        int minDepth = INT_MAX;
        for (const Link &link : m_links) {
            if (link.position >= from && link.position < to && !link.text.empty() &&
                m_ids.contains(link.fragment)) {
                links.push_back(&link);
                minDepth = std::min(minDepth, link.depth);
            }
        }
        // Levels are relative to the shallowest link that was kept: links at depths 2 and 3 become
        // levels 1 and 2, so lists around the whole contents do not push the outline down.
        std::vector<Planned> planned;
        for (const Link *link : links)
            planned.push_back({1 + link->depth - minDepth, link->text, m_ids.at(link->fragment)});
        return planned;
    }

    std::vector<Planned> fromHeadings() const
    {
        // 3 is the deepest level headingLevel() reports. In a book with only h2 and h3, top
        // becomes 2 and they get levels 1 and 2.
        int top = 3;
        for (const Heading &h : m_headings)
            top = std::min(top, h.level);
        std::vector<Planned> planned;
        for (const Heading &h : m_headings) {
            if (!h.text.empty())
                planned.push_back({1 + h.level - top, h.text, h.element});
        }
        return planned;
    }

    // Targets are numbered from 1 in the order they appear; 0 is no place. Only the first
    // kMostInternalLinks links that reach a place keep it.
    void numberTargets(const std::vector<Planned> &planned)
    {
        m_targetOf.assign(m_elementPositions.size(), 0);
        size_t kept = 0;
        // Goes through the links in document order and counts only those that reach a place, as
        // rewriteHref() does, so both stop at the same link and no kept link leads to an element
        // without a number.
        for (const Link &link : m_links) {
            if (kept == kMostInternalLinks)
                break;
            if (const size_t e = elementWithId(link.fragment); e != kNowhere) {
                m_targetOf[e] = 1;
                ++kept;
            }
        }
        for (const Planned &entry : planned) {
            if (entry.element != kNowhere)
                m_targetOf[entry.element] = 1;
        }
        // So far 1 only marks an element as wanted. If elements 2, 5 and 9 are marked, they now
        // get 1, 2 and 3, and the rest stay 0.
        int number = 0;
        for (int &target : m_targetOf) {
            if (target)
                target = ++number;
        }
    }

    // `internalLinks` counts the links before this one that reached a place.
    std::string rewriteHref(const std::string &href, size_t &internalLinks) const
    {
        const std::string h = trimmed(href);
        if (h.starts_with('#')) {
            const size_t element = elementOf(h);
            // The count rises only for a link whose place exists, because the first test ends the
            // condition otherwise. The links counted 0 to kMostInternalLinks - 1 pass; later ones
            // come back empty.
            if (element == kNowhere || internalLinks++ >= kMostInternalLinks)
                return {};
            return std::string(finishnotes::kLinkPrefix) + std::to_string(targetOf(element));
        }
        return isKeptAddress(h) ? h : std::string();
    }

    // Markers wait for the first content after their element's start, so that one set on an
    // empty anchor or on a block that begins with a page break lands where the reader looks.
    std::string rewrite() const
    {
        std::string out;
        out.reserve(m_body.size() + m_body.size() / 4);
        std::vector<int> pending;
        bool inStyle = false;
        bool atBlockStart = false; // nothing but white space since a block's start tag
        const auto flush = [&] {
            for (const int target : pending)
                out += marker(target, atBlockStart);
            pending.clear();
        };
        HtmlTokens tokens(m_body);
        HtmlToken token;
        size_t element = 0;
        size_t internalLinks = 0;
        while (tokens.next(token)) {
            if (token.kind == HtmlToken::Text) {
                if (!inStyle &&
                    token.raw.find_first_not_of(" \t\n\r\f") != std::string_view::npos) {
                    flush();
                    atBlockStart = false;
                }
                out += token.raw;
                continue;
            }
            if (token.kind == HtmlToken::EndTag) {
                inStyle = inStyle && token.name != "style";
                // Pending markers are not written here: that of an empty anchor moves on past the
                // closing tag to the next content.
                atBlockStart = false;
                out += token.raw;
                continue;
            }
            const size_t index = element++;
            const std::string *href = isLinkTag(token.name) ? token.attribute("href") : nullptr;
            // Content of its own, or a place no link may go inside of.
            const bool content = isVoidElement(token.name) || token.selfClosing || href ||
                                 token.name == "svg" || token.name == "math" ||
                                 token.name == "style" || token.name == "textarea";
            // Queued before the flush below, so an element that is content itself, such as an
            // image or a link, gets its marker in front of it, not inside. For a paragraph the
            // marker waits until its tag is written.
            if (const int target = targetOf(index))
                pending.push_back(target);
            if (content)
                flush();
            // Set after the flush, which still needs the state before this tag. An inline start
            // tag clears it: in a paragraph that opens with bold text, the marker lands inside the
            // bold element and takes the other class.
            atBlockStart = !content && isBlockElement(token.name);
            inStyle = inStyle || token.name == "style";
            if (!href) {
                out += token.raw;
                continue;
            }
            HtmlToken rewritten = token;
            const std::string newHref = rewriteHref(*href, internalLinks);
            // A link that leads nowhere loses only its href. The tag stays with its other
            // attributes, so its closing tag still has a partner and its id is kept.
            std::erase_if(rewritten.attributes,
                          [&](const auto &a) { return a.first == "href" && newHref.empty(); });
            for (auto &[name, value] : rewritten.attributes) {
                if (name == "href")
                    value = newHref;
            }
            out += writeTag(rewritten);
        }
        // Places with no content after them, such as an empty anchor at the very end, still need
        // their markers, since links and outline already use their numbers.
        flush();
        return out;
    }

    std::string_view m_body;
    std::unordered_map<std::string, size_t> m_ids; // id or anchor name -> its first element
    // Where each start tag begins in the body, by element number; its size is also the number of
    // elements.
    std::vector<size_t> m_elementPositions;
    std::vector<size_t> m_boundaries;
    std::vector<Link> m_links;
    std::vector<Heading> m_headings;
    std::vector<int> m_targetOf; // target number by element, 0 for none
};

} // namespace

LinkedBody linkBody(std::string_view body, const std::vector<TocEntry> &toc,
                    std::string_view guideToc)
{
    return BodyLinker(body).run(toc, guideToc);
}

} // namespace m2h
