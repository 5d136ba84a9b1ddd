#include "csssanitizer.h"

#include "pictureguard.h"
#include "textcodec.h"
#include "textconv.h"
#include "urlpolicy.h"

namespace m2h {

namespace {

bool isHex(char c)
{
    return hexValue(c) >= 0;
}

bool isNewline(char c)
{
    return c == '\n' || c == '\r' || c == '\f';
}

bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || isNewline(c);
}

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// Characters that would end a <style> element or form an entity in SVG's <style>.
void appendSafe(std::string &out, char c)
{
    if (c == '<')
        out += "\\3c ";
    else if (c == '&')
        out += "\\26 ";
    else
        out += c;
}

// Writes a decoded value as a double-quoted CSS string.
std::string quoteCss(std::string_view value)
{
    std::string out = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\')
            (out += '\\') += c;
        else if (c == '\n' || c == '\r' || c == '\f')
            // Each by its own code, so that the string reads back as the same address.
            out += c == '\n' ? "\\a " : c == '\r' ? "\\d " : "\\c ";
        else
            appendSafe(out, c);
    }
    return out + '"';
}

// Writes a decoded name back so that it reads as the same name: escapes are decoded once and
// written in one form, so "\\<url(" cannot turn into "url(" on the next read.
std::string quoteName(std::string_view value)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (const char c : value) {
        if (isNameChar(c)) {
            out += c;
        } else {
            const auto u = static_cast<unsigned char>(c);
            out += '\\';
            if (u >= 16)
                out += hex[u >> 4];
            out += hex[u & 15];
            out += ' ';
        }
    }
    return out;
}

bool isVerticalWritingMode(std::string_view property, std::string_view value)
{
    return (property == "writing-mode" || property == "-webkit-writing-mode" ||
            property == "-epub-writing-mode") &&
           (value.starts_with("vertical-") || value.starts_with("sideways-") ||
            value.starts_with("tb"));
}

class CssSanitizer
{
public:
    CssSanitizer(std::string_view css, PictureGuard *pictures) : m_css(css), m_pictures(pictures) {}

    std::string run()
    {
        while (m_pos < m_css.size())
            step();
        return m_out;
    }

private:
    bool at(std::string_view s) const { return m_css.substr(m_pos, s.size()) == s; }
    bool atEnd() const { return m_pos >= m_css.size(); }

    void step()
    {
        const char c = m_css[m_pos];
        if (at("/*")) {
            const size_t end = m_css.find("*/", m_pos + 2);
            m_pos = end == std::string_view::npos ? m_css.size() : end + 2;
            m_out += ' ';
        } else if (c == '"' || c == '\'') {
            stringToken();
        } else if (c == '@') {
            ++m_pos;
            const std::string name = toLower(readName());
            m_out += '@';
            m_out += m_lastName;
            m_importPending = name == "import";
            m_inNamespace = name == "namespace";
            // An at-rule ends any declaration before it. So does a lone '@':
            // written back before a character we escape, it reads as one.
            m_property.clear();
        } else if (isNameChar(c) || c == '\\') {
            nameToken();
        } else {
            if (c == '(')
                ++m_parens;
            else if (c == ')' && m_parens > 0)
                --m_parens;
            else if (c == ';' || c == '{' || c == '}') {
                m_importPending = m_inNamespace = false;
                m_property.clear();
            }
            appendSafe(m_out, c);
            ++m_pos;
        }
    }

    // Reads an escape after a backslash; returns false on an escaped newline.
    bool readEscape(std::string &value)
    {
        ++m_pos; // backslash
        if (atEnd()) {
            AppendUtf8(value, 0xFFFD);
            return true;
        }
        if (m_css[m_pos] == '\n' || m_css[m_pos] == '\r' || m_css[m_pos] == '\f') {
            ++m_pos;
            return false;
        }
        if (isHex(m_css[m_pos])) {
            char32_t cp = 0;
            for (int n = 0; n < 6 && !atEnd() && isHex(m_css[m_pos]); ++n, ++m_pos)
                cp = cp * 16 + static_cast<char32_t>(hexValue(m_css[m_pos]));
            if (!atEnd() && isWhitespace(m_css[m_pos]))
                ++m_pos;
            AppendUtf8(value, cp == 0 ? 0xFFFD : cp);
            return true;
        }
        // A NUL reads as U+FFFD, as in the rest of CSS; kept, it would be
        // written back as an escape that reads as U+FFFD only the next time.
        if (m_css[m_pos] == '\0') {
            ++m_pos;
            AppendUtf8(value, 0xFFFD);
            return true;
        }
        value += m_css[m_pos++];
        return true;
    }

    std::string readName()
    {
        std::string value;
        while (!atEnd()) {
            const char c = m_css[m_pos];
            if (c == '\\') {
                // A backslash before a line's end escapes nothing and ends the name.
                if (m_pos + 1 < m_css.size() && isNewline(m_css[m_pos + 1]))
                    break;
                readEscape(value);
            } else if (isNameChar(c)) {
                value += c;
                ++m_pos;
            } else {
                break;
            }
        }
        m_lastName = quoteName(value);
        return value;
    }

    std::string readString()
    {
        const char quote = m_css[m_pos++];
        std::string value;
        while (!atEnd()) {
            const char c = m_css[m_pos];
            if (c == quote) {
                ++m_pos;
                break;
            }
            if (c == '\n')
                break; // an unterminated string ends at the line's end
            if (c == '\\')
                readEscape(value);
            else {
                value += c;
                ++m_pos;
            }
        }
        return value;
    }

    void stringToken()
    {
        std::string value = readString();
        // Strings given to functions (image-set() and the like) or @import can be addresses.
        if ((m_parens > 0 || m_importPending) && !keepsAddress(value, m_pictures))
            m_out += "\"\"";
        else
            m_out += quoteCss(value);
    }

    void nameToken()
    {
        const std::string name = toLower(readName());
        if (name.empty()) {
            if (!atEnd())
                appendSafe(m_out, m_css[m_pos++]);
            return;
        }
        if (!atEnd() && m_css[m_pos] == '(' && name == "url") {
            ++m_pos;
            urlToken();
            return;
        }
        // Text that may not wrap can be wider than the page, which makes the renderer shrink
        // every page to fit it. The renderer lays vertical text out sideways across pages and
        // loses most of it; set horizontally, every line prints.
        if (m_property == "white-space" && (name == "nowrap" || name == "pre"))
            m_out += name == "pre" ? "pre-wrap" : "normal";
        else if (isVerticalWritingMode(m_property, name))
            m_out += "horizontal-tb";
        else
            m_out += m_lastName;
        size_t next = m_pos;
        while (next < m_css.size() && isWhitespace(m_css[next]))
            ++next;
        if (next < m_css.size() && m_css[next] == ':')
            m_property = name;
    }

    void skipWhitespace()
    {
        while (!atEnd() && isWhitespace(m_css[m_pos]))
            ++m_pos;
    }

    // After "url(": a quoted or bare address, then ')'. Anything malformed is dropped whole.
    void urlToken()
    {
        skipWhitespace();
        std::string value;
        bool ok = true;
        if (!atEnd() && (m_css[m_pos] == '"' || m_css[m_pos] == '\'')) {
            value = readString();
        } else {
            while (!atEnd() && m_css[m_pos] != ')' && !isWhitespace(m_css[m_pos])) {
                const char c = m_css[m_pos];
                if (c == '"' || c == '\'' || c == '(') {
                    ok = false;
                    break;
                }
                if (c == '\\')
                    readEscape(value);
                else {
                    value += c;
                    ++m_pos;
                }
            }
        }
        skipWhitespace();
        if (atEnd() || m_css[m_pos] != ')') {
            ok = false;
            // Skip to the end of the bad address, as a CSS parser would.
            while (!atEnd() && m_css[m_pos] != ')') {
                if (m_css[m_pos] == '\\' && m_pos + 1 < m_css.size())
                    ++m_pos;
                ++m_pos;
            }
        }
        if (!atEnd())
            ++m_pos; // ')'
        // A namespace name is only compared, never fetched.
        if (ok && (m_inNamespace || keepsAddress(value, m_pictures)))
            m_out += "url(" + quoteCss(value) + ")";
        else
            m_out += "none";
    }

    std::string_view m_css;
    PictureGuard *m_pictures;
    size_t m_pos = 0;
    std::string m_out;
    std::string m_lastName;
    int m_parens = 0;
    bool m_importPending = false;
    bool m_inNamespace = false;
    std::string m_property; // the declaration whose value is being read, if known
};

} // namespace

std::string sanitizeCss(std::string_view css, PictureGuard *pictures)
{
    return CssSanitizer(css, pictures).run();
}

} // namespace m2h
