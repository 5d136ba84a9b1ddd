#include "fontsurvey.h"

#include "cssfontrules.h"
#include "htmltokens.h"
#include "openelements.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <tuple>

namespace m2h {

namespace {

constexpr double kDefaultSize = 16;
// The renderer sets monospace text at 13 px where proportional text gets 16.
constexpr double kMonospaceRatio = 13.0 / 16.0;

template <size_t N>
bool isOneOf(std::string_view name, const std::array<std::string_view, N> &names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

constexpr std::array<std::string_view, 7> kMonospace = {"pre",  "code", "tt",     "kbd",
                                                        "samp", "xmp",  "listing"};
// Their text is not part of the page's reading text.
constexpr std::array<std::string_view, 5> kNoText = {"style", "title", "svg", "math", "textarea"};

struct Frame
{
    ElementFacts facts;
    double size = kDefaultSize;
    bool authorSized = false; // an author rule or attribute set this size or an ancestor's
    bool hidden = false;      // text inside is not counted
    bool monospace = false;
};

class Survey
{
public:
    explicit Survey(const std::vector<std::string> &styleSheets)
    {
        size_t order = 0;
        for (const auto &sheet : styleSheets) {
            auto rules = parseFontSizeRules(sheet, order);
            m_rules.insert(m_rules.end(), std::make_move_iterator(rules.begin()),
                           std::make_move_iterator(rules.end()));
        }
        // The sanitized body has lost <html> and <body>; their rules still set the root.
        push(ElementFacts{"html", {}, {}}, nullptr);
        m_rootSize = m_stack.back().size;
        push(ElementFacts{"body", {}, {}}, nullptr);
    }

    double run(std::string_view bodyHtml)
    {
        HtmlTokens tokens(bodyHtml);
        HtmlToken token;
        while (tokens.next(token)) {
            if (token.kind == HtmlToken::Text)
                countText(token.raw);
            else if (token.kind == HtmlToken::StartTag)
                startTag(token);
            else
                endTag(token.name);
        }
        double best = kDefaultSize;
        size_t most = 0;
        for (const auto &[quarterPixels, count] : m_amount) {
            if (count > most) {
                most = count;
                best = quarterPixels / 4.0;
            }
        }
        return best;
    }

private:
    void countText(std::string_view text)
    {
        const Frame &frame = m_stack.back();
        if (frame.hidden || frame.size < 1)
            return;
        size_t characters = 0;
        for (const char c : text) {
            const auto u = static_cast<unsigned char>(c);
            // One per character: no spaces, no UTF-8 continuation bytes.
            if (u > 0x20 && (u & 0xC0) != 0x80)
                ++characters;
        }
        if (characters > 0)
            m_amount[std::lround(frame.size * 4)] += characters;
    }

    // Closes the innermost elements until `count` are open.
    void closeTo(size_t count)
    {
        m_open.closeTo(count);
        while (m_stack.size() > m_open.size()) {
            m_stack.pop_back();
            m_ancestors.pop_back();
        }
    }

    void startTag(const HtmlToken &token)
    {
        closeTo(m_open.openAfterStart(token.name));
        if (isVoidElement(token.name) || token.selfClosing)
            return;
        ElementFacts facts;
        facts.tag = token.name;
        if (const std::string *id = token.attribute("id"))
            facts.id = *id;
        if (const std::string *classes = token.attribute("class")) {
            size_t pos = 0;
            while (pos < classes->size()) {
                const size_t end =
                    std::min(classes->find_first_of(" \t\n\r\f", pos), classes->size());
                if (end > pos)
                    facts.classes.push_back(classes->substr(pos, end - pos));
                pos = end + 1;
            }
        }
        push(std::move(facts), &token);
    }

    void endTag(const std::string &name) { closeTo(m_open.openAfterEnd(name)); }

    void push(ElementFacts facts, const HtmlToken *token)
    {
        const Frame *parent = m_stack.empty() ? nullptr : &m_stack.back();
        Frame frame;
        const double parentSize = parent ? parent->size : kDefaultSize;
        frame.authorSized = parent && parent->authorSized;
        frame.hidden = (parent && parent->hidden) || isOneOf(facts.tag, kNoText);
        frame.monospace = (parent && parent->monospace) || isOneOf(facts.tag, kMonospace);
        frame.size = defaultSize(facts.tag, parentSize);
        // Only the step into monospace text changes its size, and only where no author size
        // was given.
        if (frame.monospace && !(parent && parent->monospace) && !frame.authorSized)
            frame.size *= kMonospaceRatio;
        if (facts.tag == "font" && token) {
            if (const std::string *size = token->attribute("size")) {
                if (const auto px = legacyFontSize(*size))
                    frame.size = *px;
            }
        }

        // The winning declaration: importance, then specificity (a style attribute beats
        // every rule), then order.
        const std::vector<const ElementFacts *> &ancestors = m_ancestors;
        const auto rank = [](const FontSizeRule &rule) {
            return std::make_tuple(rule.important, rule.selector.specificity(), rule.order);
        };
        const FontSizeRule *winner = nullptr;
        for (const FontSizeRule &rule : m_rules) {
            if ((!winner || rank(rule) > rank(*winner)) && rule.selector.matches(facts, ancestors))
                winner = &rule;
        }
        std::optional<std::pair<std::string, bool>> inlineSize;
        if (token) {
            if (const std::string *style = token->attribute("style"))
                inlineSize = fontSizeDeclaration(*style);
        }
        const std::string *value = winner ? &winner->value : nullptr;
        if (inlineSize && (!winner || !winner->important || inlineSize->second))
            value = &inlineSize->first;
        if (value) {
            if (const auto px = resolveFontSize(*value, parentSize, m_rootSize)) {
                frame.size = *px;
                frame.authorSized = true;
            }
        }
        frame.facts = std::move(facts);
        m_open.push(frame.facts.tag);
        m_stack.push_back(std::move(frame));
        m_ancestors.push_back(&m_stack.back().facts);
    }

    static double defaultSize(std::string_view tag, double parent)
    {
        struct Heading
        {
            std::string_view tag;
            double em;
        };
        static constexpr std::array<Heading, 6> kHeadings = {
            {{"h1", 2}, {"h2", 1.5}, {"h3", 1.17}, {"h4", 1}, {"h5", 0.83}, {"h6", 0.67}}};
        for (const auto &h : kHeadings) {
            if (h.tag == tag)
                return parent * h.em;
        }
        if (tag == "small" || tag == "sub" || tag == "sup")
            return parent / 1.2;
        if (tag == "big")
            return parent * 1.2;
        return parent;
    }

    std::vector<FontSizeRule> m_rules;
    // Open elements, outermost first; a deque, so that the facts of those below stay where
    // they are as elements open and close, and m_ancestors points at them. Opening an element
    // costs the same at any depth.
    std::deque<Frame> m_stack;
    std::vector<const ElementFacts *> m_ancestors;
    // The same elements by name, html and body never closed.
    OpenElements m_open{2};
    double m_rootSize = kDefaultSize;
    std::map<long, size_t> m_amount; // characters by size in quarter pixels
};

} // namespace

double dominantTextSize(std::string_view bodyHtml, const std::vector<std::string> &styleSheets)
{
    return Survey(styleSheets).run(bodyHtml);
}

} // namespace m2h
