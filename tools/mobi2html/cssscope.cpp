/*
 * Puts wrapper selectors in front of a sheet's selectors in one forward pass, building new text
 * and copying declarations as they stand. scopeCss hands an output string to scopeRules, which
 * finds where each block ends, calls itself for the bodies of @media and @supports, and sends
 * ordinary selector lists through scopeSelectors to scopeSelector. The splitting rests on
 * findCssTopLevel, whose result equals the text's size when nothing is found.
 */
#include "cssscope.h"

#include "cssdeclarations.h"
#include "textcodec.h"

namespace m2h {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// Past the '}' that closes the block opened at `open`, or the end of the text.
size_t blockEnd(std::string_view css, size_t open)
{
    // Nested blocks are counted: in "@media print{p{}}" the first '}' takes the depth from 2 to 1,
    // the second to 0, where the block ends.
    int depth = 0;
    size_t pos = open;
    while (pos < css.size()) {
        const size_t at = findCssTopLevel(css, pos, "{}");
        if (at == css.size())
            break;
        depth += css[at] == '{' ? 1 : -1;
        pos = at + 1;
        if (depth == 0)
            return pos;
    }
    return css.size();
}

// Length of the compound selector at the start of `selector`: up to white space or a
// combinator outside brackets and parentheses.
size_t compoundLength(std::string_view selector)
{
    return findCssTopLevel(selector, 0, " \t\n\r\f>+~");
}

// Whether a compound selector names the element type `type` (and perhaps more).
bool hasType(std::string_view compound, std::string_view type)
{
    // The character after the name must not continue it: "html.dark" has the type html, "html5"
    // has not. `type` must be in lower case, since only the compound is folded.
    return compound.size() >= type.size() && toLower(compound.substr(0, type.size())) == type &&
           (compound.size() == type.size() || !isNameChar(compound[type.size()]));
}

// Rewrites one trimmed selector for one wrapper. With the scope ".s", "html.dark > body.x p"
// becomes ".s.dark > div.x p", "body p" becomes ".s > div p", and "p" becomes ".s p".
std::string scopeSelector(std::string_view selector, const std::string &scope)
{
    std::string out;
    std::string_view rest = selector;
    size_t length = compoundLength(rest);
    if (hasType(rest.substr(0, length), "html")) {
        out = scope + std::string(rest.substr(4, length - 4));
        rest.remove_prefix(length);
        // "html body": the body is the wrapper's child, whatever the combinator said.
        const std::string_view next = trimSpace(rest);
        const size_t combinator = next.starts_with('>') ? 1 : 0;
        const std::string_view afterCombinator = trimSpace(next.substr(combinator));
        length = compoundLength(afterCombinator);
        // The empty case comes first because rest.front() needs at least one character.
        if ((next.empty() || isSpace(rest.front()) || combinator) &&
            hasType(afterCombinator.substr(0, length), "body")) {
            out += " > div" + std::string(afterCombinator.substr(4, length - 4));
            rest = afterCombinator.substr(length);
        }
        return out + std::string(rest);
    }
    if (hasType(rest.substr(0, length), "body"))
        return scope + " > div" + std::string(rest.substr(4));
    return scope + ' ' + std::string(rest);
}

// Repeats each selector for every wrapper: "h1, body" with ".a" and ".b" gives ".a h1, .b h1, .a >
// div, .b > div ". The last space stands in for the one trimmed before '{'.
std::string scopeSelectors(std::string_view list, const std::vector<std::string> &scopes)
{
    std::string out;
    size_t pos = 0;
    // After the last selector `comma` is the list's size, so pos ends one past it and the loop
    // stops.
    while (pos <= list.size()) {
        const size_t comma = findCssTopLevel(list, pos, ",");
        const std::string_view selector = trimSpace(list.substr(pos, comma - pos));
        pos = comma + 1;
        if (selector.empty())
            continue;
        for (const std::string &scope : scopes) {
            if (!out.empty())
                out += ", ";
            out += scopeSelector(selector, scope);
        }
    }
    return out + ' ';
}

void scopeRules(std::string_view css, const std::vector<std::string> &scopes, std::string &out)
{
    size_t pos = 0;
    while (pos < css.size()) {
        const char c = css[pos];
        if (isSpace(c) || c == ';' || c == '}') {
            out += c;
            ++pos;
            continue;
        }
        const size_t stop = findCssTopLevel(css, pos, "{;}");
        if (stop == css.size()) {
            out += css.substr(pos);
            return;
        }
        // A statement such as @import ends at its semicolon and is copied with it.
        if (css[stop] != '{') {
            out += css.substr(pos, stop + 1 - pos);
            pos = stop + 1;
            continue;
        }
        const size_t end = blockEnd(css, stop);
        if (c == '@') {
            size_t nameEnd = pos + 1;
            while (nameEnd < css.size() && isNameChar(css[nameEnd]))
                ++nameEnd;
            const std::string name = toLower(css.substr(pos + 1, nameEnd - pos - 1));
            if (name == "media" || name == "supports") {
                out += css.substr(pos, stop + 1 - pos);
                // The body is passed on without its braces, and the last '}' is put back only if
                // the text had one there.
                const bool closed = end > stop + 1 && css[end - 1] == '}';
                scopeRules(css.substr(stop + 1, end - (closed ? 1 : 0) - stop - 1), scopes, out);
                if (closed)
                    out += '}';
            } else {
                // Blocks such as @keyframes hold "from" or "50%" where a rule has its selector; a
                // wrapper in front would make them invalid.
                out += css.substr(pos, end - pos);
            }
        } else {
            out += scopeSelectors(css.substr(pos, stop - pos), scopes);
            out += css.substr(stop, end - stop);
        }
        pos = end;
    }
}

} // namespace

std::string scopeCss(std::string_view css, const std::vector<std::string> &scopes)
{
    std::string out;
    out.reserve(css.size() + css.size() / 2);
    scopeRules(css, scopes, out);
    return out;
}

} // namespace m2h
