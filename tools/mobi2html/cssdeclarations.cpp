/*
 * Copies CSS to an output string piece by piece and lets a callback replace single declaration
 * values, so that the text around them, blanks included, stays as it was. A sheet is walked as
 * rules, a style attribute as a bare list of declarations; both move one shared cursor forward.
 * The walk rests on scanners that step over strings, escapes and bracketed text, so that a ';' or
 * brace inside them ends nothing.
 */
#include "cssdeclarations.h"

#include "textcodec.h"

#include <vector>

namespace m2h {

namespace {

// Good for one run, since sheet() and declarationList() share the cursor and move the output out.
// It holds a view of the CSS and a reference to the callback, so both must outlive it.
class Rewriter
{
public:
    Rewriter(std::string_view css, const DeclarationRewriter &rewrite)
        : m_css(css), m_rewrite(rewrite)
    {}

    std::string sheet()
    {
        rules(css().size());
        return std::move(m_out);
    }

    std::string declarationList()
    {
        declarations(css().size());
        return std::move(m_out);
    }

private:
    std::string_view css() const { return m_css; }

    // Copies the block that opens at `pos` ('{') unchanged; returns the position past it.
    size_t copyBlock(size_t pos)
    {
        const size_t close = blockClose(pos);
        const size_t end = close == std::string_view::npos ? m_css.size() : close + 1;
        m_out.append(m_css.substr(pos, end - pos));
        return end;
    }

    // The '}' that closes the block opening at `open`, or npos when the text ends first.
    size_t blockClose(size_t open) const
    {
        // The scan starts on the opening brace itself, which takes depth to 1. In "{a{}b}" depth
        // runs 1, 2, 1, 0 and the result is 5.
        int depth = 0;
        size_t pos = open;
        while (pos < m_css.size()) {
            pos = findCssTopLevel(m_css, pos, "{}");
            if (pos >= m_css.size())
                break;
            depth += m_css[pos] == '{' ? 1 : -1;
            if (depth == 0)
                return pos;
            ++pos;
        }
        return std::string_view::npos;
    }

    // Style rules and grouping at-rules up to `end`.
    void rules(size_t end)
    {
        // Inside a grouping rule, end is the position of its '}', which is left for the caller to
        // write.
        while (m_pos < end) {
            const size_t stop = findCssTopLevel(m_css, m_pos, "{};");
            const std::string_view prelude =
                trimSpace(m_css.substr(m_pos, std::min(stop, end) - m_pos));
            if (stop >= end || m_css[stop] != '{') {
                // A statement (@import ...;), a stray '}' or the end.
                const size_t next = std::min(stop + 1, end);
                m_out.append(m_css.substr(m_pos, next - m_pos));
                m_pos = next;
                continue;
            }
            m_out.append(m_css.substr(m_pos, stop + 1 - m_pos));
            const size_t blockEnd = blockClose(stop);
            const size_t close = std::min(blockEnd, m_css.size());
            m_pos = stop + 1;
            if (prelude.starts_with('@')) {
                // For "@media (x)" nameEnd is 6 and the name is "media". With no delimiter the
                // count is so large that substr takes all the rest.
                const size_t nameEnd = prelude.find_first_of(" \t\n\r\f(", 1);
                const std::string name = toLower(prelude.substr(1, nameEnd - 1));
                if (name == "media" || name == "supports" || name == "document" ||
                    name == "-moz-document" || name == "layer" || name == "container") {
                    rules(close);
                } else {
                    m_out.append(m_css.substr(m_pos, close - m_pos));
                    m_pos = close;
                }
            } else {
                declarations(close);
            }
            // An unclosed block has no brace to write, and the cursor then stands at the end of
            // the text, which ends the loop.
            if (blockEnd != std::string_view::npos) {
                m_out += '}';
                m_pos = blockEnd + 1;
            }
        }
    }

    // Declarations separated by ';' up to `end`.
    void declarations(size_t end)
    {
        while (m_pos < end) {
            size_t stop = std::min(findCssTopLevel(m_css, m_pos, ";{"), end);
            if (stop < end && m_css[stop] == '{') {
                // Not a declaration: a nested block, kept as it is.
                m_out.append(m_css.substr(m_pos, stop - m_pos));
                m_pos = copyBlock(stop);
                continue;
            }
            declaration(m_pos, stop);
            m_pos = stop;
            if (m_pos < end) {
                m_out += ';';
                ++m_pos;
            }
        }
    }

    void declaration(size_t start, size_t end)
    {
        const std::string_view text = m_css.substr(start, end - start);
        const size_t colon = findCssTopLevel(text, 0, ":");
        if (colon < text.size()) {
            const std::string property = toLower(trimSpace(text.substr(0, colon)));
            const std::string_view rawValue = text.substr(colon + 1);
            const std::string_view value = trimSpace(rawValue);
            if (!value.empty()) {
                if (const auto replaced = m_rewrite(property, value)) {
                    // The value begins with a non-blank, so its first match lies right after the
                    // leading blanks. For "font-size: 12px" colon is 9 and lead is 1: eleven
                    // characters are kept, then come the new value and any trailing blanks. A
                    // "!important" is part of the value the callback gets, so a replacement has to
                    // repeat it to keep it.
                    const size_t lead = rawValue.find(value);
                    m_out.append(text.substr(0, colon + 1 + lead));
                    m_out += *replaced;
                    m_out.append(rawValue.substr(lead + value.size()));
                    return;
                }
            }
        }
        m_out.append(text);
    }

    std::string_view m_css;
    const DeclarationRewriter &m_rewrite;
    size_t m_pos = 0;
    std::string m_out;
};

} // namespace

// Position just past the string that starts at `pos`.
size_t skipCssString(std::string_view css, size_t pos)
{
    // css[pos] must be a quote. A backslash skips two characters, so an escaped quote does not end
    // the string; this can carry pos past the end, hence the clamp on return.
    const char quote = css[pos++];
    while (pos < css.size() && css[pos] != quote) {
        if (css[pos] == '\\')
            ++pos;
        ++pos;
    }
    return std::min(pos + 1, css.size());
}

// Position of the first of `stops` at the top level from `pos` on (outside strings and
// brackets), or the end.
size_t findCssTopLevel(std::string_view css, size_t pos, std::string_view stops)
{
    int depth = 0;
    while (pos < css.size()) {
        const char c = css[pos];
        if (c == '"' || c == '\'') {
            pos = skipCssString(css, pos);
            continue;
        }
        if (c == '\\') {
            pos += 2;
            continue;
        }
        // Only a stop at depth 0 counts: in "url(a;b);c" a search for ";" gives 8, not 5. Without
        // a hit the result is the size of the text, not npos.
        if (depth == 0 && stops.find(c) != std::string_view::npos)
            return pos;
        if (c == '(' || c == '[')
            ++depth;
        else if ((c == ')' || c == ']') && depth > 0)
            --depth;
        pos += 1;
    }
    return css.size();
}

std::string rewriteDeclarations(std::string_view css, bool declarationList,
                                const DeclarationRewriter &rewrite)
{
    Rewriter rewriter(css, rewrite);
    return declarationList ? rewriter.declarationList() : rewriter.sheet();
}

std::vector<std::string_view> splitCssList(std::string_view value)
{
    std::vector<std::string_view> parts;
    size_t pos = 0;
    // The test is <= so that an empty value gives one empty part, and "a," gives "a" and an empty
    // one. The parts are views into value.
    while (pos <= value.size()) {
        const size_t comma = findCssTopLevel(value, pos, ",");
        parts.push_back(trimSpace(value.substr(pos, comma - pos)));
        pos = comma + 1;
    }
    return parts;
}

} // namespace m2h
