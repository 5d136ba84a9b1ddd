#include "bookparts.h"

#include "htmlmarkup.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <unordered_set>
#include <utility>

namespace bookparts {

namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string toLower(std::string_view text)
{
    std::string out(text);
    std::ranges::transform(out, out.begin(), lower);
    return out;
}

// Whether `text` holds `word` (lower case) at `pos`, in any case.
bool hasAt(std::string_view text, size_t pos, std::string_view word)
{
    // Clamping `pos` keeps the subtraction from wrapping round when `pos` lies past the end.
    if (text.size() - std::min(pos, text.size()) < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (lower(text[pos + i]) != word[i])
            return false;
    }
    return true;
}

// Tries only the places where a '<' stands, so `word` must begin with one and be in lower case.
size_t findNoCase(std::string_view text, std::string_view word, size_t from = 0)
{
    for (size_t at = text.find('<', from); at != std::string_view::npos;
         at = text.find('<', at + 1)) {
        if (hasAt(text, at, word))
            return at;
    }
    return std::string_view::npos;
}

bool isNameChar(char c)
{
    return !isSpace(c) && c != '/' && c != '>' && c != '=' && c != '"' && c != '\'';
}

// The lower-case name of the element that a start or end tag is for.
std::string tagName(std::string_view tag)
{
    size_t at = tag.size() > 1 && tag[1] == '/' ? 2 : 1;
    const size_t begin = at;
    while (at < tag.size() && isNameChar(tag[at]))
        ++at;
    return toLower(tag.substr(begin, at - begin));
}

// Offsets of one attribute. In <a href="#x"> the name begins at 3, the value is 9 to 11 without
// its quotes, and `end` is 12, after the closing quote.
struct Attribute
{
    size_t begin = 0; // of its name, within the tag
    size_t end = 0;   // after its value
    size_t valueBegin = 0;
    size_t valueEnd = 0;
};

// Walks the attributes from the left and returns the first of that name, which must be given in
// lower case. The element's own name is skipped first, so it is not taken for an attribute.
std::optional<Attribute> findAttribute(std::string_view tag, std::string_view name)
{
    size_t at = 1;
    while (at < tag.size() && isNameChar(tag[at]))
        ++at;
    while (at < tag.size()) {
        while (at < tag.size() && (isSpace(tag[at]) || tag[at] == '/'))
            ++at;
        if (at >= tag.size() || tag[at] == '>')
            break;
        Attribute attribute;
        attribute.begin = at;
        while (at < tag.size() && isNameChar(tag[at]))
            ++at;
        const std::string attributeName =
            toLower(tag.substr(attribute.begin, at - attribute.begin));
        // Without this step a stray quote would hold the loop at the same place for ever.
        if (at == attribute.begin)
            ++at; // a stray quote or '='
        // Looks ahead for '=' without moving `at`, so that white space after an attribute without
        // a value stays outside it.
        size_t next = at;
        while (next < tag.size() && isSpace(tag[next]))
            ++next;
        attribute.valueBegin = attribute.valueEnd = at;
        if (next < tag.size() && tag[next] == '=') {
            ++next;
            while (next < tag.size() && isSpace(tag[next]))
                ++next;
            if (next < tag.size() && (tag[next] == '"' || tag[next] == '\'')) {
                const size_t close = tag.find(tag[next], next + 1);
                attribute.valueBegin = next + 1;
                // A quote that is not closed takes the rest of the tag as the value; the minimum
                // below then keeps `at` within the tag.
                attribute.valueEnd = close == std::string_view::npos ? tag.size() : close;
                at = std::min(tag.size(), attribute.valueEnd + 1);
            } else {
                attribute.valueBegin = next;
                while (next < tag.size() && !isSpace(tag[next]) && tag[next] != '>')
                    ++next;
                attribute.valueEnd = at = next;
            }
        }
        attribute.end = at;
        if (attributeName == name)
            return attribute;
    }
    return std::nullopt;
}

// Whether a style sheet declaration in the tag's style attribute forces a page break on the
// given side ("before" or "after").
bool breaksPage(std::string_view tag, std::string_view side)
{
    const auto style = findAttribute(tag, "style");
    if (!style)
        return false;
    // White space goes and letters become lower case, so that "Page-Break-Before : Always" is
    // found as "page-break-before:always".
    std::string declarations;
    for (const char c : tag.substr(style->valueBegin, style->valueEnd - style->valueBegin)) {
        if (!isSpace(c))
            declarations += lower(c);
    }
    const std::string legacy = "page-break-" + std::string(side) + ":always";
    const std::string current = "break-" + std::string(side) + ":page";
    // The newer property's text also occurs inside "page-break-before:page"; the test for a hyphen
    // in front of it keeps that from counting.
    return declarations.find(legacy) != std::string::npos ||
           (declarations.find(current) != std::string::npos &&
            declarations.find("-" + current) == std::string::npos);
}

std::string withoutAttribute(std::string_view tag, std::string_view name)
{
    const auto attribute = findAttribute(tag, name);
    if (!attribute)
        return std::string(tag);
    // The white space before the attribute goes with it. If the next attribute follows without a
    // space, one is put in: <div id="a"class="b"> becomes <div class="b">.
    size_t begin = attribute->begin;
    while (begin > 0 && isSpace(tag[begin - 1]))
        --begin;
    const std::string_view rest = tag.substr(attribute->end);
    const bool separated = rest.empty() || isSpace(rest[0]) || rest[0] == '>' || rest[0] == '/';
    return std::string(tag.substr(0, begin)) + (separated ? "" : " ") + std::string(rest);
}

// Elements without an end tag. On the stack they would stay until an element around them closed,
// and since mayBeCut names none of them, a single <br> would prevent cuts until then.
bool isVoid(std::string_view name)
{
    static constexpr std::array<std::string_view, 16> kVoid = {
        "area", "base", "br",    "col",    "embed", "hr",  "img",      "input",
        "link", "meta", "param", "source", "track", "wbr", "basefont", "frame"};
    return std::ranges::find(kVoid, name) != kVoid.end();
}

// Elements whose content is text up to their end tag.
bool isRawText(std::string_view name)
{
    static constexpr std::array<std::string_view, 8> kRaw = {
        "script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes"};
    return std::ranges::find(kRaw, name) != kRaw.end();
}

// Elements whose box begins where their first line does: a place marked first in one can be
// the element itself.
bool startsABox(std::string_view name)
{
    static constexpr std::array<std::string_view, 27> kBoxes = {
        "address", "article", "aside",      "blockquote", "caption", "center", "dd",
        "div",     "dt",      "figcaption", "figure",     "footer",  "h1",     "h2",
        "h3",      "h4",      "h5",         "h6",         "header",  "li",     "main",
        "nav",     "p",       "pre",        "section",    "td",      "th"};
    return std::ranges::find(kBoxes, name) != kBoxes.end();
}

// An id that a link's address names as it is: no byte of it is escaped in a URL's fragment or
// an HTML attribute.
bool isPlainId(std::string_view id)
{
    return !id.empty() && std::ranges::all_of(id, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.' || c == ':';
    });
}

// Blocks after whose end a part may end where the book has no page break for too long.
bool isBlock(std::string_view name)
{
    // A name here need not be in mayBeCut too: closeElement takes the block off the stack before
    // it asks for a cut.
    static constexpr std::array<std::string_view, 12> kBlocks = {
        "p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "blockquote", "section", "center"};
    return std::ranges::find(kBlocks, name) != kBlocks.end();
}

// closeElement writes this text and takeMarkup erases it again by its length when two spans join.
constexpr std::string_view kSpanEnd = "</span>";

struct OpenElement
{
    std::string name;
    std::string startTag;
    bool unwrapped = false; // neither tag is written
    bool span = false;      // but a <span> in their place
    // Where its start tag ends in the rewritten body, for an element that starts a box and
    // whose id, if it has one, can name the places there.
    size_t tagEnd = std::string::npos;
    std::string placeId; // that id, once it has one
};

OpenElement writtenElement(std::string name, std::string startTag)
{
    OpenElement element;
    element.name = std::move(name);
    element.startTag = std::move(startTag);
    return element;
}

// Neither of its tags is written; with `span`, a <span> stands in their place.
OpenElement unwrittenElement(std::string name, bool span = false)
{
    OpenElement element;
    element.name = std::move(name);
    element.unwrapped = true;
    element.span = span;
    return element;
}

struct Cut
{
    size_t at = 0; // in the rewritten body
    // Outermost first, as they stood at the cut.
    std::vector<OpenElement> open;
};

struct Place
{
    size_t at = 0; // in the rewritten body
    std::string name;
    std::string element; // the id of the element the printer names its destination after
};

// Reads the number that `text` starts with and returns it scaled. `length` is the count of
// characters it took, 0 where no number could be read; the result means nothing then.
double scaledZoomLength(std::string_view text, double scale, size_t &length)
{
    double zoom = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), zoom);
    length = error == std::errc() ? size_t(end - text.data()) : 0;
    return zoom * scale;
}

// The head with its zoom scaled.
std::string scaleZoom(std::string_view head, double scale)
{
    const size_t at = head.find(htmlmarkup::kZoomRule);
    if (scale == 1 || at == std::string_view::npos)
        return std::string(head);
    const size_t number = at + htmlmarkup::kZoomRule.size();
    size_t length = 0;
    const double zoom = scaledZoomLength(head.substr(number), scale, length);
    if (length == 0)
        return std::string(head);
    char text[32];
    // Three decimals in place of the old number, whatever follows it being kept: 1.25 with a scale
    // of 1.2 becomes "1.500".
    const auto written = std::to_chars(text, text + sizeof text, zoom, std::chars_format::fixed, 3);
    return std::string(head.substr(0, number)) + std::string(text, written.ptr) +
           std::string(head.substr(number + length));
}

// The body with its links to places in the document pointed at the document's file, and the
// places where a part may begin.
class BodyScanner
{
public:
    BodyScanner(std::string_view body, const Options &options) : m_in(body), m_options(options) {}

    // takeMarkup returns a position after `open` in every case, so each turn moves on and the loop
    // ends.
    void run()
    {
        size_t at = 0;
        while (at < m_in.size()) {
            const size_t open = m_in.find('<', at);
            if (open == std::string_view::npos) {
                appendText(m_in.substr(at));
                break;
            }
            appendText(m_in.substr(at, open - at));
            at = takeMarkup(open);
        }
    }

    std::string m_out;
    std::vector<Cut> m_cuts;
    std::vector<Place> m_places; // in the order they come

private:
    void appendText(std::string_view text)
    {
        if (text.find_first_not_of(" \t\r\n\f") != std::string_view::npos)
            takePendingCut();
        m_out.append(text);
    }

    // Copies the markup at `open`; where the text after it goes on.
    size_t takeMarkup(size_t open)
    {
        if (hasAt(m_in, open, "<!--")) {
            const size_t close = m_in.find("-->", open + 4);
            const size_t end = close == std::string_view::npos ? m_in.size() : close + 3;
            m_out.append(m_in.substr(open, end - open));
            return end;
        }
        const bool endTag = open + 1 < m_in.size() && m_in[open + 1] == '/';
        const char first = open + 1 + endTag < m_in.size() ? m_in[open + 1 + endTag] : '\0';
        const bool letter = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
        const size_t close = htmlmarkup::TagEnd(m_in, open);
        if (!letter || close == std::string_view::npos) {
            // Not a tag (a "<" in text, a declaration): copied as it is.
            const size_t end = close == std::string_view::npos || !letter ? open + 1 : close + 1;
            m_out.append(m_in.substr(open, end - open));
            return end;
        }
        const std::string_view tag = m_in.substr(open, close + 1 - open);
        const std::string name = tagName(tag);
        if (endTag) {
            closeElement(name, tag);
            return close + 1;
        }
        takePendingCut();
        if (breaksPage(tag, "before"))
            cutHere();
        if (name == "a" && isUnwrapped(tag)) {
            const bool span = hasClass(tag, m_options.keepClassOfUnwrapped);
            // Words of such links one after another share one span: Chromium took three times
            // as long over a Hindi book with each of its words a span of its own.
            const bool joins = span && m_spanEnd != std::string::npos &&
                               (m_cuts.empty() || m_cuts.back().at <= m_spanEnd) &&
                               m_out.find_first_not_of(" \t\r\n", m_spanEnd + kSpanEnd.size()) ==
                                   std::string::npos;
            if (joins)
                m_out.erase(m_spanEnd, kSpanEnd.size());
            else if (span)
                m_out += "<span class=\"" + m_options.keepClassOfUnwrapped + "\">";
            m_spanEnd = std::string::npos;
            m_open.push_back(unwrittenElement(name, span));
            m_breaksAfter.push_back(false);
            return close + 1;
        }
        std::string written(tag);
        if (name == "a") {
            const auto place = placeName(tag);
            if (place && hoistPlace(tag, *place))
                return close + 1;
            written = place ? namedPlace(tag, *place) : pointedAtDocument(tag);
        }
        const auto id = m_options.placesNamed.empty() ? std::nullopt : findAttribute(written, "id");
        const std::string_view idValue =
            id ? std::string_view(written).substr(id->valueBegin, id->valueEnd - id->valueBegin)
               : std::string_view();
        // Only the first element with an id is the one a link to it finds.
        const bool firstWithId = !idValue.empty() && m_ids.emplace(std::string(idValue)).second;
        m_out += written;
        size_t next = close + 1;
        if (isRawText(name)) {
            const size_t end = findNoCase(m_in, "</" + name, next);
            const size_t stop = end == std::string_view::npos ? m_in.size() : end;
            m_out.append(m_in.substr(next, stop - next));
            next = stop;
        }
        if (isVoid(name) || tag.ends_with("/>")) {
            if (breaksPage(tag, "after"))
                mayCutAfter();
        } else {
            OpenElement &element = m_open.emplace_back(writtenElement(name, written));
            if (startsABox(name) && (idValue.empty() || (firstWithId && isPlainId(idValue)))) {
                element.tagEnd = m_out.size();
                element.placeId = idValue;
            }
            m_breaksAfter.push_back(breaksPage(tag, "after"));
        }
        return next;
    }

    void closeElement(const std::string &name, std::string_view tag)
    {
        const auto match = std::find_if(m_open.rbegin(), m_open.rend(),
                                        [&](const OpenElement &e) { return e.name == name; });
        if (match == m_open.rend() || !match->unwrapped)
            m_out += tag;
        else if (match->span) {
            m_spanEnd = m_out.size();
            m_out += kSpanEnd;
        }
        if (match == m_open.rend())
            return; // an end tag without its start: it closes nothing
        const size_t depth = size_t(m_open.rend() - match) - 1;
        const bool breaks = m_breaksAfter[depth];
        m_open.resize(depth);
        m_breaksAfter.resize(depth);
        if (breaks)
            mayCutAfter();
        else if (m_options.longestPart > 0 && isBlock(name))
            mayCutAfter(m_options.longestPart);
    }

    // A part may end after what was just written, once the end tags that follow it are
    // written too: the elements they close need not open again in the next part.
    void mayCutAfter(size_t atLeast = 0)
    {
        m_pendingCut = std::min(m_pendingCut.value_or(atLeast), atLeast);
    }

    // Before a start tag or text.
    void takePendingCut()
    {
        if (m_pendingCut)
            cutHere(*std::exchange(m_pendingCut, std::nullopt));
    }

    // A part ends here if it has grown to `atLeast` bytes (by default the size of a part) or,
    // where the book breaks its page anyway, if it holds the most places a part may.
    void cutHere(size_t atLeast = 0)
    {
        m_pendingCut.reset();
        const size_t partStart = m_cuts.empty() ? 0 : m_cuts.back().at;
        const bool manyPlaces = atLeast == 0 && m_options.mostPlaces > 0 &&
                                m_places.size() - m_placesBefore >= m_options.mostPlaces;
        // Nothing but white space before it would print an empty page.
        if ((m_out.size() - partStart < std::max(atLeast, m_options.partBytes) && !manyPlaces) ||
            m_out.find_first_not_of(" \t\r\n\f", partStart) == std::string::npos)
            return;
        if (!std::ranges::all_of(m_open, [](const OpenElement &e) {
                return htmlmarkup::MayCloseAndOpenAgain(e.name);
            }))
            return;
        m_cuts.push_back({m_out.size(), m_open});
        m_placesBefore = m_places.size();
    }

    bool isUnwrapped(std::string_view tag) const
    {
        // Every address starts with an empty prefix, so without this test all links would be taken
        // out.
        if (m_options.unwrapLinksTo.empty())
            return false;
        const auto href = findAttribute(tag, "href");
        return href && tag.substr(href->valueBegin, href->valueEnd - href->valueBegin)
                           .starts_with(m_options.unwrapLinksTo);
    }

    // Compares whole names between spaces. An empty name is refused first, as two spaces in a row
    // would give an empty piece equal to it.
    static bool hasClass(std::string_view tag, std::string_view name)
    {
        const auto attribute = findAttribute(tag, "class");
        if (name.empty() || !attribute)
            return false;
        std::string_view classes =
            tag.substr(attribute->valueBegin, attribute->valueEnd - attribute->valueBegin);
        while (!classes.empty()) {
            const size_t space = classes.find(' ');
            if (classes.substr(0, space) == name)
                return true;
            classes =
                space == std::string_view::npos ? std::string_view() : classes.substr(space + 1);
        }
        return false;
    }

    // The name of the place that a link marks, if it is a mark of one.
    std::optional<std::string_view> placeName(std::string_view tag) const
    {
        const auto href = findAttribute(tag, "href");
        if (m_options.placesNamed.empty() || !href)
            return std::nullopt;
        const std::string_view value =
            tag.substr(href->valueBegin, href->valueEnd - href->valueBegin);
        const std::string_view prefix = m_options.placesNamed;
        if (!value.starts_with(prefix) || value.size() == prefix.size() ||
            !std::ranges::all_of(value.substr(prefix.size()),
                                 [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return value;
    }

    // A mark of a place that nothing but white space parts from the start of the box it is
    // first in leaves no element of its own: the place is that box's, named after its id,
    // which it is given where it has none. Chromium takes some 0.1 ms to place a named element
    // inside a line, and a book may have a place in every paragraph.
    bool hoistPlace(std::string_view tag, std::string_view name)
    {
        if (tag.ends_with("/>") || m_open.empty())
            return false;
        OpenElement &box = m_open.back();
        if (box.tagEnd == std::string::npos ||
            m_out.find_first_not_of(" \t\r\n\f", box.tagEnd) != std::string::npos)
            return false;
        if (box.placeId.empty()) {
            const std::string id = " id=\"" + std::string(name) + '"';
            const size_t at = box.tagEnd - 1; // its '>'
            m_out.insert(at, id);
            box.tagEnd += id.size();
            box.placeId = name;
        }
        m_places.push_back({m_out.size(), std::string(name), box.placeId});
        // Its end tag is not written either.
        m_open.push_back(unwrittenElement("a"));
        m_breaksAfter.push_back(false);
        return true;
    }

    // A mark of the place `name`, as an element that has the place's name for its id.
    std::string namedPlace(std::string_view tag, std::string_view name)
    {
        const auto href = findAttribute(tag, "href");
        m_places.push_back({m_out.size(), std::string(name), std::string(name)});
        return std::string(tag.substr(0, href->begin)) + "id=\"" + std::string(name) + '"' +
               std::string(tag.substr(href->end));
    }

    std::string pointedAtDocument(std::string_view tag) const
    {
        const auto href = findAttribute(tag, "href");
        // The test for an empty value comes before the look at its first character, which need not
        // exist.
        if (!href || href->valueBegin >= href->valueEnd || tag[href->valueBegin] != '#')
            return std::string(tag);
        const std::string_view fragment =
            tag.substr(href->valueBegin + 1, href->valueEnd - href->valueBegin - 1);
        return std::string(tag.substr(0, href->valueBegin)) +
               documentLink(m_options.documentName, fragment) +
               std::string(tag.substr(href->valueEnd));
    }

    std::string_view m_in;
    const Options &m_options;
    size_t m_spanEnd = std::string::npos; // where the last such span closed, if nothing but
                                          // white space has come since
    std::vector<OpenElement> m_open;
    std::vector<bool> m_breaksAfter;
    std::unordered_set<std::string> m_ids; // of the elements so far
    size_t m_placesBefore = 0;             // in the parts before the one being written
    std::optional<size_t> m_pendingCut;    // a cut that waits for the end tags after it
};

} // namespace

std::string documentLink(std::string_view name, std::string_view fragment)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string link;
    for (const char c : name) {
        // Unsigned, since a negative char would give an index outside kHex. The byte 0xC3 becomes
        // "%C3": 12 picks 'C' and 3 picks '3'.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            link += c;
        } else {
            link += '%';
            link += kHex[byte >> 4];
            link += kHex[byte & 15];
        }
    }
    return link + '#' + std::string(fragment);
}

std::vector<Part> split(std::string_view html, const Options &options)
{
    size_t bodyStart = std::string_view::npos;
    for (size_t at = findNoCase(html, "<body"); at != std::string_view::npos;
         at = findNoCase(html, "<body", at + 1)) {
        if (tagName(html.substr(at, 6)) == "body") {
            const size_t close = htmlmarkup::TagEnd(html, at);
            if (close != std::string_view::npos)
                bodyStart = close + 1;
            break;
        }
    }
    if (bodyStart == std::string_view::npos)
        return {Part{std::string(html), {}}};
    size_t bodyEnd = html.size();
    for (size_t at = findNoCase(html, "</body", bodyStart); at != std::string_view::npos;
         at = findNoCase(html, "</body", at + 1))
        bodyEnd = at;

    std::string head = scaleZoom(html.substr(0, bodyStart), options.zoomScale);
    if (!options.style.empty()) {
        const size_t headEnd = findNoCase(head, "</head");
        const size_t at = headEnd != std::string_view::npos ? headEnd : findNoCase(head, "<body");
        head.insert(at, "<style>\n" + options.style + "</style>\n");
    }
    const std::string_view tail = html.substr(bodyEnd);
    BodyScanner scanner(html.substr(bodyStart, bodyEnd - bodyStart), options);
    scanner.run();
    const std::string &body = scanner.m_out;

    std::vector<Part> parts;
    parts.reserve(scanner.m_cuts.size() + 1);
    const std::vector<OpenElement> none;
    auto place = scanner.m_places.begin();
    for (size_t i = 0; i <= scanner.m_cuts.size(); ++i) {
        const Cut *before = i > 0 ? &scanner.m_cuts[i - 1] : nullptr;
        const Cut *after = i < scanner.m_cuts.size() ? &scanner.m_cuts[i] : nullptr;
        const size_t begin = before ? before->at : 0;
        const size_t end = after ? after->at : body.size();
        Part &part = parts.emplace_back();
        part.html = head;
        for (const OpenElement &element : before ? before->open : none)
            part.html += withoutAttribute(element.startTag, "id");
        part.html.append(body, begin, end - begin);
        if (after) {
            for (auto e = after->open.rbegin(); e != after->open.rend(); ++e)
                part.html += "</" + e->name + '>';
        }
        // Links to the elements of the part's places, which print nothing but make each a
        // named destination.
        if (place != scanner.m_places.end() && place->at < end) {
            part.html += "<div style=\"display: none\">";
            const std::string *linked = nullptr;
            for (; place != scanner.m_places.end() && place->at < end; ++place) {
                if (!linked || *linked != place->element)
                    part.html += "<a href=\"#" + place->element + "\"></a>";
                linked = &place->element;
                if (place->element != place->name)
                    part.namedAfter.emplace_back(place->element, place->name);
            }
            part.html += "</div>";
        }
        part.html += tail;
    }
    return parts;
}

} // namespace bookparts
