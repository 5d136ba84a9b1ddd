/*
 * Extracts font size rules from CSS, tests which elements they match and turns size values into
 * pixels. Each rule that sets a size becomes one record per selector, with the raw size text, its
 * importance and a running number. Selectors are parsed once into compounds and matched from right
 * to left against an element and its ancestors. Size text stays unresolved until resolveFontSize
 * gets the parent and root sizes, because relative units depend on them.
 */
#include "cssfontrules.h"

#include "textcodec.h"
#include "textconv.h"

#include <array>
#include <charconv>

namespace m2h {

namespace {

constexpr size_t npos = std::string_view::npos;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Returns the index of the closing quote, not the one past it, because the loops that call this
// step on by themselves. An unclosed string gives the text's size, which ends those loops.
size_t skipString(std::string_view text, size_t open)
{
    const char quote = text[open];
    for (size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == quote)
            return i;
    }
    return text.size();
}

// The first of `stops` from `pos` that is outside strings and parentheses.
size_t findOutside(std::string_view text, size_t pos, std::string_view stops)
{
    int parens = 0;
    for (size_t i = pos; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'')
            i = skipString(text, i);
        else if (c == '\\')
            ++i;
        else if (c == '(')
            ++parens;
        else if (c == ')' && parens > 0)
            --parens;
        else if (parens == 0 && stops.find(c) != npos)
            return i;
    }
    return npos;
}

// The '}' that closes the block opened at `open`, or the end of the text.
size_t blockEnd(std::string_view text, size_t open)
{
    // open must point at the '{', which brings depth to 1. Parentheses are not tracked here,
    // unlike in findOutside.
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'')
            i = skipString(text, i);
        else if (c == '\\')
            ++i;
        else if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            return i;
    }
    return text.size();
}

// Gives one piece more than there are separators, untrimmed and with empty ones included. The
// pieces are views into text, which must outlive them.
std::vector<std::string_view> splitOutside(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;) {
        const size_t at = findOutside(text, start, std::string_view(&separator, 1));
        pieces.push_back(text.substr(start, at == npos ? npos : at - start));
        if (at == npos)
            return pieces;
        start = at + 1;
    }
}

// Whether the renderer, which lays out for the screen, takes a rule under this media list.
bool mediaApplies(std::string_view queries)
{
    const std::string lower = toLower(queries);
    for (const std::string_view query : splitOutside(lower, ',')) {
        std::string_view q = trimSpace(query);
        // An empty query and a bare feature test count as applying; the features themselves are
        // not evaluated. In "print, only screen and (min-width: 400px)" the first query is passed
        // over as "print", while the second loses "only " and gives "screen".
        if (q.empty() || q.starts_with('('))
            return true;
        if (q.starts_with("only "))
            q = trimSpace(q.substr(5));
        const std::string_view type = q.substr(0, q.find_first_of(" \t\n("));
        if (type == "all" || type == "screen")
            return true;
    }
    return false;
}

// Bytes from 0x80 up count as name characters, so UTF-8 letters pass through whole, one byte at a
// time.
bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// A name from `pos` on, its escapes decoded; `pos` ends after it.
std::string readName(std::string_view text, size_t &pos)
{
    std::string name;
    while (pos < text.size()) {
        const char c = text[pos];
        // A backslash before a character that is no hex digit yields that character, so "a\.b"
        // reads as "a.b". Otherwise up to six hex digits form a code point and one blank after
        // them belongs to the escape: "\31 0a" reads as "10a".
        if (c == '\\' && pos + 1 < text.size()) {
            ++pos;
            if (hexValue(text[pos]) < 0) {
                name += text[pos++];
                continue;
            }
            char32_t cp = 0;
            for (int n = 0; n < 6 && pos < text.size() && hexValue(text[pos]) >= 0; ++n, ++pos)
                cp = cp * 16 + static_cast<char32_t>(hexValue(text[pos]));
            if (pos < text.size() && isSpace(text[pos]))
                ++pos;
            AppendUtf8(name, cp);
        } else if (isNameChar(c)) {
            name += c;
            ++pos;
        } else {
            break;
        }
    }
    return name;
}

// The size part of the font shorthand: the first word that is a size, before any "/height".
std::optional<std::string> shorthandSize(std::string_view value)
{
    size_t pos = 0;
    while (pos < value.size()) {
        while (pos < value.size() && isSpace(value[pos]))
            ++pos;
        const size_t start = pos;
        while (pos < value.size() && !isSpace(value[pos]) && value[pos] != '/')
            ++pos;
        const std::string_view word = value.substr(start, pos - start);
        // The two 16s only serve to test whether the word parses as a size; the number is dropped.
        // In "italic 700 12px/1.5 serif" the first two words give nothing, as 700 has no unit, and
        // "12px" is returned. A plain "0" would resolve, so it is ruled out by name.
        if (!word.empty() && word != "0" && resolveFontSize(word, 16, 16))
            return std::string(word);
        // Leaving here also keeps the loop from standing still, since nothing above steps over a
        // '/'.
        if (pos < value.size() && value[pos] == '/')
            return std::nullopt; // a line height before any size: not a shorthand we know
    }
    return std::nullopt;
}

// order is shared with the recursion, so rules inside @media blocks are numbered in their place in
// the source.
void parseRules(std::string_view css, std::vector<FontSizeRule> &rules, size_t &order)
{
    size_t pos = 0;
    while (pos < css.size()) {
        const size_t stop = findOutside(css, pos, "{;}");
        if (stop == npos)
            return;
        const std::string_view prelude = trimSpace(css.substr(pos, stop - pos));
        if (css[stop] != '{') {
            pos = stop + 1; // a statement such as @import, or a stray brace
            continue;
        }
        const size_t close = blockEnd(css, stop);
        const std::string_view body = css.substr(stop + 1, close - stop - 1);
        pos = close + 1;
        if (prelude.starts_with('@')) {
            // Only @media blocks that apply are entered. The bodies of other at-rules, such as
            // @font-face, are skipped whole.
            if (startsWithNoCase(prelude, "@media") && mediaApplies(prelude.substr(6)))
                parseRules(body, rules, order);
            continue;
        }
        const auto declaration = fontSizeDeclaration(body);
        if (!declaration)
            continue;
        // Each selector of the list gets its own record, because specificity belongs to the
        // selector: "h1, .big" adds two records with consecutive numbers.
        for (const std::string_view text : splitOutside(prelude, ',')) {
            CssSelector selector(trimSpace(text));
            if (selector.valid())
                rules.push_back(
                    {std::move(selector), declaration->first, declaration->second, order++});
        }
    }
}

} // namespace

CssSelector::CssSelector(std::string_view text)
{
    Compound current;
    bool empty = true;
    char combinator = ' ';
    // Closes the current compound. When there is none it returns before resetting combinator,
    // which lets a '>' survive the blank after it: in "a > b" the compound b still gets '>'.
    const auto flush = [&] {
        if (empty)
            return;
        current.combinator = combinator;
        // "div#a.b.c" gives 10000 + 200 + 1 = 10201.
        m_specificity += (current.id.empty() ? 0 : 10000) + int(current.classes.size()) * 100 +
                         (current.tag.empty() ? 0 : 1);
        m_compounds.push_back(std::move(current));
        current = {};
        empty = true;
        combinator = ' ';
    };
    size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (isSpace(c)) {
            flush();
            ++pos;
        } else if (c == '>') {
            flush();
            combinator = '>';
            ++pos;
        } else if (c == '*') {
            // '*' sets no condition but still takes up a place: in "a > * > b" it stands for one
            // ancestor. The separate empty flag keeps such a compound from being lost.
            empty = false;
            ++pos;
        } else if (c == '.' || c == '#') {
            ++pos;
            std::string name = readName(text, pos);
            if (name.empty())
                break;
            (c == '.' ? current.classes.emplace_back() : current.id) = std::move(name);
            empty = false;
        } else if (isNameChar(c) || c == '\\') {
            current.tag = toLower(readName(text, pos));
            empty = false;
        } else {
            break; // pseudo-classes, attributes, sibling combinators: not followed
        }
    }
    // Stopping early rejects the whole selector: "a:hover" must not act as a plain "a".
    if (pos < text.size()) {
        m_valid = false;
        return;
    }
    flush();
    m_valid = !m_compounds.empty();
}

bool CssSelector::matchesCompound(const Compound &compound, const ElementFacts &element) const
{
    // An empty tag or id in the compound sets no condition. The selector's tag was put in lower
    // case, so element.tag must be too; ids and classes are compared as written.
    if (!compound.tag.empty() && compound.tag != element.tag)
        return false;
    if (!compound.id.empty() && compound.id != element.id)
        return false;
    for (const auto &name : compound.classes) {
        bool found = false;
        for (const auto &has : element.classes)
            found = found || has == name;
        if (!found)
            return false;
    }
    return true;
}

// Expects `compound` to have matched already and looks for those to its left among the first
// `below` ancestors, which run from the outermost to the parent. The combinator that joins two
// compounds is stored in the right-hand one.
bool CssSelector::matchesFrom(size_t compound, const std::vector<const ElementFacts *> &ancestors,
                              size_t below) const
{
    if (compound == 0)
        return true;
    const Compound &previous = m_compounds[compound - 1];
    if (m_compounds[compound].combinator == '>') {
        return below > 0 && matchesCompound(previous, *ancestors[below - 1]) &&
               matchesFrom(compound - 1, ancestors, below - 1);
    }
    // Goes on to farther ancestors when a nearer one leads nowhere. For "div > p span" under div,
    // p, section, p, the inner p fails because its parent is the section; the outer p has the div
    // above it and matches.
    for (size_t at = below; at-- > 0;) {
        if (matchesCompound(previous, *ancestors[at]) && matchesFrom(compound - 1, ancestors, at))
            return true;
    }
    return false;
}

bool CssSelector::matches(const ElementFacts &element,
                          const std::vector<const ElementFacts *> &ancestors) const
{
    // m_valid is tested first because an invalid selector may have no compounds, and back() needs
    // at least one.
    return m_valid && matchesCompound(m_compounds.back(), element) &&
           matchesFrom(m_compounds.size() - 1, ancestors, ancestors.size());
}

// Numbering goes on from the caller's value, so one counter passed for several sheets ranks the
// rules of later sheets after earlier ones.
std::vector<FontSizeRule> parseFontSizeRules(std::string_view css, size_t &order)
{
    std::vector<FontSizeRule> rules;
    parseRules(css, rules, order);
    return rules;
}

std::optional<std::pair<std::string, bool>> fontSizeDeclaration(std::string_view declarations)
{
    std::optional<std::pair<std::string, bool>> found;
    for (const std::string_view declaration : splitOutside(declarations, ';')) {
        const size_t colon = declaration.find(':');
        if (colon == npos)
            continue;
        const std::string name = toLower(trimSpace(declaration.substr(0, colon)));
        std::string_view value = trimSpace(declaration.substr(colon + 1));
        bool important = false;
        // Blanks around the '!' are allowed: "12px ! important" leaves "12px" and sets the flag.
        if (const size_t bang = value.rfind('!');
            bang != npos && toLower(trimSpace(value.substr(bang + 1))) == "important") {
            important = true;
            value = trimSpace(value.substr(0, bang));
        }
        std::optional<std::string> size;
        if (name == "font-size")
            size = std::string(value);
        else if (name == "font")
            size = shorthandSize(value);
        // A later declaration wins unless only the earlier one is important.
        if (size && (!found || important || !found->second))
            found = std::make_pair(std::move(*size), important);
    }
    return found;
}

std::optional<double> resolveFontSize(std::string_view value, double parent, double root)
{
    const std::string v = toLower(trimSpace(value));
    struct Keyword
    {
        std::string_view name;
        double px;
    };
    static constexpr std::array<Keyword, 9> kKeywords = {{{"xx-small", 9},
                                                          {"x-small", 10},
                                                          {"small", 13},
                                                          {"medium", 16},
                                                          {"large", 18},
                                                          {"x-large", 24},
                                                          {"xx-large", 32},
                                                          {"xxx-large", 48},
                                                          {"-webkit-xxx-large", 48}}};
    for (const auto &keyword : kKeywords) {
        if (keyword.name == v)
            return keyword.px;
    }
    if (v == "smaller")
        return parent / 1.2;
    if (v == "larger")
        return parent * 1.2;
    if (v == "inherit" || v == "unset")
        return parent;
    if (v == "initial")
        return 16.0;
    double number = 0;
    // In "1em" no digits follow the 'e', so it is not read as an exponent and the unit is "em".
    // unit points into v.
    const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), number);
    if (error != std::errc() || number < 0)
        return std::nullopt;
    const std::string_view unit(end, size_t(v.data() + v.size() - end));
    struct Unit
    {
        std::string_view name;
        double px;
    };
    // Pixels at 96 to the inch: 12pt gives 12 * 96 / 72 = 16.
    static constexpr std::array<Unit, 7> kAbsolute = {{{"px", 1},
                                                       {"pt", 96.0 / 72},
                                                       {"pc", 16},
                                                       {"in", 96},
                                                       {"cm", 96 / 2.54},
                                                       {"mm", 96 / 25.4},
                                                       {"q", 96 / 101.6}}};
    for (const auto &u : kAbsolute) {
        if (u.name == unit)
            return number * u.px;
    }
    if (unit == "em")
        return number * parent;
    if (unit == "rem")
        return number * root;
    // Half the parent's size stands in for the glyph measures, which are not known here.
    if (unit == "ex" || unit == "ch")
        return number * parent / 2;
    if (unit == "%")
        return number * parent / 100;
    if (unit.empty() && number == 0)
        return 0.0;
    return std::nullopt;
}

std::optional<double> legacyFontSize(std::string_view attribute)
{
    static constexpr std::array<double, 7> kSizes = {10, 13, 16, 18, 24, 32, 48};
    std::string_view text = trimSpace(attribute);
    int sign = 0;
    // from_chars accepts no '+', and a sign makes the number relative, so it is taken off and
    // remembered first.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        sign = text.front() == '+' ? 1 : -1;
        text.remove_prefix(1);
    }
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    // A signed number counts from 3, which is 16 pixels: "+1" gives 4 and so 18 pixels, "-1" gives
    // 2 and so 13. The clamp to 1 to 7 keeps the table index in range, so "9" gives 48 pixels.
    int size = sign == 0 ? number : 3 + sign * number;
    size = size < 1 ? 1 : size > 7 ? 7 : size;
    return kSizes[size_t(size - 1)];
}

} // namespace m2h
