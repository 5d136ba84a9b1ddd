/*
 * Rewrites a book's HTML in one forward pass, copying text as it is and building each tag anew
 * from its parsed parts. run() copies up to the next '<', markup() picks a path by the characters
 * after it, and parseTag() reads the tag that startTag() or endTag() then drops, replaces or
 * writes. All of them share the read position m_pos, and what is kept goes to m_out. Attribute
 * values are decoded on parsing and escaped again on writing, so the address checks in between
 * work on decoded text.
 */
#include "htmlsanitizer.h"

#include "csssanitizer.h"
#include "htmltokens.h"
#include "pictureguard.h"
#include "textcodec.h"
#include "textconv.h"
#include "urlpolicy.h"

#include <array>
#include <vector>

namespace m2h {

namespace {

struct Attribute
{
    std::string name;
    std::string value; // decoded
    // Tells a bare attribute from one with an empty value, as in alt="": both have an empty
    // `value`, but they are written differently.
    bool hasValue = false;
};

// The spelling of the book is kept for output, as SVG names depend on case; `lowerName` is the one
// to compare.
struct Tag
{
    std::string name; // as written
    std::string lowerName;
    std::vector<Attribute> attributes;
    bool selfClosing = false;
};

// HTML's own white space: unlike std::isspace, no vertical tab and no locale.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// ASCII only, so the bytes of a UTF-8 letter never count, whether char is signed or not.
bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Names are written back without escaping, so one with a quote, '<' or '=' in it must fail here;
// xlink:href and mbp:pagebreak pass.
bool isPlainName(std::string_view name)
{
    if (name.empty() || !isAlpha(name[0]))
        return false;
    for (const char c : name) {
        if (!isAlpha(c) && !isDigit(c) && c != '-' && c != '_' && c != ':' && c != '.')
            return false;
    }
    return true;
}

// Compares exactly: callers pass names already in lower case.
template <size_t N>
bool isOneOf(std::string_view name, const std::array<std::string_view, N> &names)
{
    for (const auto n : names) {
        if (n == name)
            return true;
    }
    return false;
}

// Removed with everything inside them; frames keep no visible content in HTML either.
constexpr std::array<std::string_view, 4> kDropWithContent = {"script", "iframe", "noembed",
                                                              "noframes"};
// Removed while their content stays; the writer supplies the document's own head. <nobr>
// would keep a line from wrapping, wider than the page.
constexpr std::array<std::string_view, 15> kDropTag = {
    "object", "embed", "applet", "param", "frame",     "frameset", "base", "meta",
    "html",   "head",  "body",   "title", "plaintext", "portal",   "nobr"};
// Attributes whose address a renderer may fetch without anyone clicking.
constexpr std::array<std::string_view, 13> kUrlAttributes = {
    "src",     "lowsrc",   "dynsrc", "background", "poster", "data",    "codebase",
    "archive", "manifest", "action", "formaction", "ping",   "longdesc"};

struct NamedEntity
{
    std::string_view name;
    char32_t cp;
};

// The few names that books use, plus those that could spell out an address's punctuation
// and those that steer the joining and direction of letters.
constexpr std::array<NamedEntity, 21> kEntities = {
    {{"amp", '&'},    {"lt", '<'},       {"gt", '>'},      {"quot", '"'},   {"apos", '\''},
     {"nbsp", 0xA0},  {"colon", ':'},    {"sol", '/'},     {"bsol", '\\'},  {"period", '.'},
     {"percnt", '%'}, {"num", '#'},      {"quest", '?'},   {"lpar", '('},   {"rpar", ')'},
     {"Tab", '\t'},   {"NewLine", '\n'}, {"zwnj", 0x200C}, {"zwj", 0x200D}, {"lrm", 0x200E},
     {"rlm", 0x200F}}};

class HtmlSanitizer
{
public:
    // Keeps a view of the text and a reference to the rewriter, so both must outlive run(). The
    // rewriter may be empty and `pictures` null.
    HtmlSanitizer(std::string_view html, const LinkRewriter &rewriteLink, PictureGuard *pictures)
        : m_html(html), m_rewriteLink(rewriteLink), m_pictures(pictures)
    {}

    // Entities in text are copied undecoded. The loop ends because markup() moves m_pos on by at
    // least one character each time.
    std::string run()
    {
        while (m_pos < m_html.size()) {
            const size_t lt = m_html.find('<', m_pos);
            if (lt == std::string_view::npos) {
                m_out.append(m_html.substr(m_pos));
                break;
            }
            m_out.append(m_html.substr(m_pos, lt - m_pos));
            m_pos = lt;
            markup();
        }
        return m_out;
    }

private:
    bool at(std::string_view s) const { return m_html.substr(m_pos, s.size()) == s; }
    bool atEnd() const { return m_pos >= m_html.size(); }

    // Without a terminator the rest of the text is skipped, so an unclosed comment takes
    // everything after it along.
    void skipPast(std::string_view terminator)
    {
        const size_t end = m_html.find(terminator, m_pos);
        m_pos = end == std::string_view::npos ? m_html.size() : end + terminator.size();
    }

    void markup()
    {
        const char next = m_pos + 1 < m_html.size() ? m_html[m_pos + 1] : '\0';
        if (at("<!--")) {
            m_pos += 4;
            skipPast("-->");
        } else if (at("<![CDATA[")) {
            // Tested before the general '!' case, which would end at the first '>' inside the
            // section.
            skipPast("]]>");
        } else if (next == '!' || next == '?') {
            skipPast(">"); // doctype, processing instruction
        } else if (next == '/') {
            m_pos += 2;
            // Only a letter after "</" makes an end tag; </> and the like are skipped up to '>'.
            if (!atEnd() && isAlpha(m_html[m_pos]))
                endTag(parseTag());
            else
                skipPast(">");
        } else if (isAlpha(next)) {
            ++m_pos;
            startTag(parseTag());
        } else {
            // A '<' that starts no tag, as in "a < b", becomes text; run() copies what follows.
            m_out += "&lt;";
            ++m_pos;
        }
    }

    // Parses from the tag name to past '>', the way an HTML tokenizer does.
    Tag parseTag()
    {
        Tag tag;
        const size_t nameStart = m_pos;
        while (!atEnd() && !isSpace(m_html[m_pos]) && m_html[m_pos] != '/' && m_html[m_pos] != '>')
            ++m_pos;
        tag.name = m_html.substr(nameStart, m_pos - nameStart);
        tag.lowerName = toLower(tag.name);
        while (!atEnd()) {
            const char c = m_html[m_pos];
            if (c == '>') {
                ++m_pos;
                return tag;
            }
            if (isSpace(c)) {
                ++m_pos;
                continue;
            }
            if (c == '/') {
                ++m_pos;
                // Only a slash right before '>' counts: <br/> is self-closing, while the slash in
                // <a/b> just separates.
                tag.selfClosing = !atEnd() && m_html[m_pos] == '>';
                continue;
            }
            tag.selfClosing = false;
            tag.attributes.push_back(parseAttribute());
        }
        // A tag cut off by the end of the text is not a tag.
        tag.name.clear();
        // With empty names isPlainName() fails, so startTag() and endTag() write nothing.
        tag.lowerName.clear();
        return tag;
    }

    Attribute parseAttribute()
    {
        Attribute attr;
        const size_t nameStart = m_pos;
        ++m_pos; // the first character may be '='
        while (!atEnd() && !isSpace(m_html[m_pos]) && m_html[m_pos] != '/' &&
               m_html[m_pos] != '>' && m_html[m_pos] != '=')
            ++m_pos;
        attr.name = m_html.substr(nameStart, m_pos - nameStart);
        // Looks ahead without moving m_pos: in "a b=1" no '=' follows a, so it has no value and
        // parsing goes on right after its name.
        size_t look = m_pos;
        while (look < m_html.size() && isSpace(m_html[look]))
            ++look;
        if (look >= m_html.size() || m_html[look] != '=')
            return attr;
        m_pos = look + 1;
        while (!atEnd() && isSpace(m_html[m_pos]))
            ++m_pos;
        // Set before the value is read, so that "alt=" counts as an empty value rather than none.
        attr.hasValue = true;
        if (atEnd())
            return attr;
        const char quote = m_html[m_pos];
        size_t valueStart;
        size_t valueEnd;
        if (quote == '"' || quote == '\'') {
            valueStart = m_pos + 1;
            valueEnd = m_html.find(quote, valueStart);
            // An unclosed quote takes the rest of the text, and parseTag() then finds no '>' and
            // gives up the tag.
            if (valueEnd == std::string_view::npos)
                valueEnd = m_html.size();
            // Without the limit m_pos would land one past the end after an unclosed quote, and
            // substr() would throw there.
            m_pos = std::min(valueEnd + 1, m_html.size());
        } else {
            valueStart = m_pos;
            // A slash belongs to an unquoted value: <br class=x/> has the value "x/" and is not
            // self-closing.
            while (!atEnd() && !isSpace(m_html[m_pos]) && m_html[m_pos] != '>')
                ++m_pos;
            valueEnd = m_pos;
        }
        // Decoded here, once, so that an address spelled with &colon; or &#58; reaches the later
        // checks with a plain ':'.
        attr.value = decodeEntities(m_html.substr(valueStart, valueEnd - valueStart));
        return attr;
    }

    // Must drop the end tags of whatever startTag() drops or replaces, or they would close some
    // other element. Attributes on an end tag are lost.
    void endTag(const Tag &tag)
    {
        const std::string &name = tag.lowerName;
        if (!isPlainName(name) || isOneOf(name, kDropWithContent) || isOneOf(name, kDropTag) ||
            isVoidElement(name) || name == "mbp:pagebreak")
            return; // a stray </br> or </img> would add a line or nothing at all
        m_out += "</" + tag.name + ">";
    }

    void startTag(const Tag &tag)
    {
        const std::string &name = tag.lowerName;
        if (!isPlainName(name))
            return;
        if (isOneOf(name, kDropWithContent)) {
            if (!tag.selfClosing)
                skipRawText(name);
            return;
        }
        if (isOneOf(name, kDropTag))
            return;
        if (name == "mbp:pagebreak") {
            // Old books mark page breaks with their own element.
            m_out += kPageBreak;
            return;
        }
        // The whole element goes, not just its address.
        if (name == "link" && !linkIsSafe(tag))
            return;
        writeStartTag(tag);
        if (name == "style" && !tag.selfClosing) {
            // Style text is raw: a '<' in it starts no tag, so it goes to sanitizeCss() in one
            // piece and never through markup().
            const size_t start = m_pos;
            const size_t end = findRawTextEnd(name);
            m_out += sanitizeCss(m_html.substr(start, end - start), m_pictures);
            m_pos = end;
            // The end tag, whatever became of it in the book (cut off by the end
            // of the text, it is no tag at all): left open, the style would turn
            // every later part of the book into style text.
            if (!atEnd()) {
                // parseTag() starts at the name. Its result is not needed, only the move past '>'.
                m_pos += 2; // "</"
                parseTag();
            }
            m_out += "</" + tag.name + ">";
        }
    }

    // Attribute names are lowered first, so HREF is checked as well. A link without either
    // attribute passes.
    bool linkIsSafe(const Tag &tag) const
    {
        for (const auto &attr : tag.attributes) {
            const std::string name = toLower(attr.name);
            if ((name == "href" || name == "imagesrcset") && !isContainedUrl(attr.value))
                return false;
        }
        return true;
    }

    // Position of "</name" that closes a raw-text element, or the end of the text.
    size_t findRawTextEnd(std::string_view name) const
    {
        // Searches from m_pos without moving it; `name` must be in lower case.
        size_t from = m_pos;
        while (true) {
            const size_t lt = m_html.find("</", from);
            if (lt == std::string_view::npos)
                return m_html.size();
            // The name has to end here: </styled> does not close a style, while </STYLE > does,
            // and so does "</style" at the very end of the text.
            const size_t after = lt + 2 + name.size();
            if (toLower(m_html.substr(lt + 2, name.size())) == name &&
                (after >= m_html.size() || isSpace(m_html[after]) || m_html[after] == '>' ||
                 m_html[after] == '/'))
                return lt;
            from = lt + 2;
        }
    }

    // Called with m_pos just past the start tag; leaves it past the '>' of the end tag, or at the
    // end of the text if there is none.
    void skipRawText(std::string_view name)
    {
        m_pos = findRawTextEnd(name);
        if (!atEnd())
            skipPast(">");
    }

    void writeStartTag(const Tag &tag)
    {
        // The address of these two is followed only on a click, so it is judged as a link; on
        // other elements href may load something by itself.
        const bool isLink = tag.lowerName == "a" || tag.lowerName == "area";
        // A picture that was scaled down is shown as large as it was.
        std::optional<uint32_t> shownWidth;
        // A width given by the book wins over the one from `pictures`; a bare width without a
        // value does not count.
        bool hasWidth = false;
        m_out += '<' + tag.name;
        for (const auto &attr : tag.attributes) {
            const std::string name = toLower(attr.name);
            // Event handlers never run here, xml:base could point addresses elsewhere, and odd
            // names cannot be written back safely. A cell that may not wrap can be wider than
            // the page.
            if (!isPlainName(name) || name.starts_with("on") || name == "xml:base" ||
                name == "nowrap")
                continue;
            if (!attr.hasValue) {
                m_out += ' ' + attr.name;
                continue;
            }
            std::string value = attr.value;
            if (name == "style") {
                value = sanitizeCss(value, m_pictures);
            } else if (name == "srcset" || name == "imagesrcset") {
                value = filterSrcset(value, m_pictures);
            } else if (name == "href" || name == "xlink:href") {
                // Order matters: a refused link becomes "#" and never reaches the rewriter, whose
                // result is only escaped afterwards. An address refused on another element is
                // emptied, but the attribute stays.
                if (!isLink && !keepsAddress(value, m_pictures))
                    value.clear();
                else if (isLink && isDangerousLink(value))
                    value = "#";
                else if (isLink && m_rewriteLink)
                    value = m_rewriteLink(value);
            } else if (isOneOf(name, kUrlAttributes)) {
                // Asked before the address may be emptied below, as the picture is looked up by
                // it.
                if (name == "src" && tag.lowerName == "img" && m_pictures)
                    shownWidth = m_pictures->shownWidth(value);
                if (!keepsAddress(value, m_pictures))
                    value.clear();
            }
            hasWidth = hasWidth || name == "width";
            // Written in double quotes whatever the book used, so a value must pass escapeHtml()
            // last, after every change to it.
            m_out += ' ' + attr.name + "=\"" + escapeHtml(value) + '"';
        }
        if (shownWidth && !hasWidth)
            m_out += " width=\"" + std::to_string(*shownWidth) + '"';
        // <a id="x"/> becomes <a id="x"></a>; left as it was, the text after it would fall inside
        // the link.
        if (tag.selfClosing && !isVoidElement(tag.lowerName))
            m_out += "></" + tag.name + ">"; // HTML ignores "/>" on other elements
        else
            m_out += tag.selfClosing ? "/>" : ">";
    }

    std::string_view m_html;
    const LinkRewriter &m_rewriteLink;
    PictureGuard *m_pictures;
    // Never beyond m_html.size(): at() and run() pass it to substr(), which throws past the end.
    size_t m_pos = 0;
    std::string m_out;
};

} // namespace

// One pass whose results are not decoded again: "&amp;lt;" gives "&lt;", not '<'. An '&' that
// starts nothing known is kept as text.
std::string decodeEntities(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        size_t j = i + 1;
        if (j < text.size() && text[j] == '#') {
            ++j;
            const bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
            if (hex)
                ++j;
            char32_t cp = 0;
            const size_t digitsStart = j;
            while (j < text.size()) {
                const char c = text[j];
                int digit = -1;
                if (isDigit(c))
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                if (digit < 0)
                    break;
                // Held at one above the last code point, so that a long number cannot wrap round
                // to a small one: &#x100000041; would otherwise come out as 'A'. In range, &#x41;
                // gives 4, then 4 * 16 + 1 = 65.
                cp = std::min<char32_t>(cp * (hex ? 16 : 10) + static_cast<char32_t>(digit),
                                        0x110000);
                ++j;
            }
            // No digits, as in "&#;": only the '&' is copied, and the rest follows as plain text.
            if (j == digitsStart) {
                out += text[i++];
                continue;
            }
            // The semicolon is optional after a number, as in HTML: "&#65 " gives 'A' and keeps
            // the space.
            if (j < text.size() && text[j] == ';')
                ++j;
            AppendUtf8(out, cp == 0 ? 0xFFFD : cp);
            i = j;
            continue;
        }
        while (j < text.size() && (isAlpha(text[j]) || isDigit(text[j])))
            ++j;
        const std::string_view name = text.substr(i + 1, j - i - 1);
        // A name needs its semicolon, so the query "?a=1&lt=2" stays as it is. Case counts too:
        // Tab is known, tab is not.
        const bool semicolon = j < text.size() && text[j] == ';';
        bool decoded = false;
        for (const auto &entity : kEntities) {
            if (entity.name == name && semicolon) {
                AppendUtf8(out, entity.cp);
                i = j + 1;
                decoded = true;
                break;
            }
        }
        if (!decoded)
            out += text[i++];
    }
    return out;
}

std::string sanitizeHtml(std::string_view html, const LinkRewriter &rewriteLink,
                         PictureGuard *pictures)
{
    return HtmlSanitizer(html, rewriteLink, pictures).run();
}

} // namespace m2h
