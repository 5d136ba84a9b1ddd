#include "textmapping.h"

#include <cctype>
#include <optional>
#include <qpdf/Buffer.hh>
#include <qpdf/QUtil.hh>
#include <set>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <vector>

namespace {

bool isFolded(UChar32 c)
{
    return (c >= 0x2E80 && c <= 0x2FDF) || // CJK and Kangxi radicals
           (c >= 0xF900 && c <= 0xFAFF) || // CJK compatibility ideographs
           (c >= 0xFB00 && c <= 0xFB06) || // Latin ligatures
           (c >= 0xFB1D && c <= 0xFDFF) || // Hebrew and Arabic presentation forms
           (c >= 0xFE70 && c <= 0xFEFF);
}

bool hasRightToLeft(const icu::UnicodeString &text)
{
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UCharDirection direction = u_charDirection(text.char32At(i));
        if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC)
            return true;
    }
    return false;
}

// A hex string's bytes as UTF-16BE text, or nothing when it is no such text.
std::optional<icu::UnicodeString> utf16Of(std::string_view hex)
{
    const std::string bytes = QUtil::hex_decode(std::string(hex));
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    icu::UnicodeString text;
    for (size_t i = 0; i < bytes.size(); i += 2)
        text.append(char16_t(static_cast<unsigned char>(bytes[i]) << 8 |
                             static_cast<unsigned char>(bytes[i + 1])));
    return text;
}

std::string hexOf(const icu::UnicodeString &text)
{
    std::string bytes;
    for (int32_t i = 0; i < text.length(); ++i) {
        bytes += char(text.charAt(i) >> 8);
        bytes += char(text.charAt(i) & 0xFF);
    }
    return '<' + QUtil::hex_encode(bytes) + '>';
}

// The target folded, or nothing when it needs no folding.
std::optional<icu::UnicodeString> folded(const icu::UnicodeString &text)
{
    bool any = false;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
        any = any || isFolded(text.char32At(i));
    if (!any)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status))
        return std::nullopt;
    icu::UnicodeString out;
    bool changed = false;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        icu::UnicodeString one(c);
        if (isFolded(c)) {
            const icu::UnicodeString normal = nfkc->normalize(one, status);
            // Readers reverse the letters of a glyph that stands for several right-to-left
            // ones (lam-alef would read alef-lam); such a ligature keeps its one code point.
            if (normal.countChar32() == 1 || !hasRightToLeft(normal)) {
                changed = changed || normal != one;
                one = normal;
            }
        }
        out.append(one);
    }
    return U_SUCCESS(status) && changed ? std::optional(out) : std::nullopt;
}

// Reads a CMap token by token; only the targets of bfchar and bfrange entries change.
class CMapFolder
{
public:
    explicit CMapFolder(std::string_view cmap) : m_cmap(cmap) {}

    std::string run()
    {
        enum { Outside, Chars, Ranges } section = Outside;
        std::vector<Token> entry; // the tokens of the entry being read
        Token token;
        while (next(token)) {
            if (token.text == "beginbfchar" || token.text == "beginbfrange") {
                section = token.text == "beginbfchar" ? Chars : Ranges;
                entry.clear();
            } else if (token.text == "endbfchar" || token.text == "endbfrange") {
                section = Outside;
            } else if (section == Chars && token.hex) {
                entry.push_back(token);
                if (entry.size() == 2) {
                    foldTarget(entry[1]);
                    entry.clear();
                }
            } else if (section == Ranges) {
                rangeToken(token, entry);
            }
        }
        if (m_edits.empty())
            return std::string(m_cmap);
        std::string out;
        size_t copied = 0;
        for (const auto &[begin, end, text] : m_edits) {
            out.append(m_cmap.substr(copied, begin - copied));
            out += text;
            copied = end;
        }
        out.append(m_cmap.substr(copied));
        return out;
    }

private:
    struct Token
    {
        std::string_view text;
        size_t begin = 0;
        bool hex = false;
    };
    struct Edit
    {
        size_t begin;
        size_t end;
        std::string text;
    };

    // "<lo> <hi> <target>" with targets counting up from it, or "<lo> <hi> [<t1> <t2> ...]".
    void rangeToken(const Token &token, std::vector<Token> &entry)
    {
        if (token.text == "[") {
            m_inArray = true;
            return;
        }
        if (token.text == "]") {
            m_inArray = false;
            entry.clear();
            return;
        }
        if (!token.hex)
            return;
        if (m_inArray) {
            foldTarget(token);
            return;
        }
        entry.push_back(token);
        if (entry.size() < 3)
            return;
        foldCountingRange(entry[0], entry[1], entry[2]);
        entry.clear();
    }

    void foldTarget(const Token &token)
    {
        const auto text = utf16Of(token.text.substr(1, token.text.size() - 2));
        if (!text)
            return;
        if (const auto changed = folded(*text))
            m_edits.push_back({token.begin, token.begin + token.text.size(), hexOf(*changed)});
    }

    // A counting range whose targets need folding becomes a list of targets.
    void foldCountingRange(const Token &low, const Token &high, const Token &target)
    {
        const auto lo = utf16Of(low.text.substr(1, low.text.size() - 2));
        const auto hi = utf16Of(high.text.substr(1, high.text.size() - 2));
        const auto first = utf16Of(target.text.substr(1, target.text.size() - 2));
        if (!lo || !hi || !first || lo->length() != 1 || hi->length() != 1 ||
            first->length() != 1 || hi->charAt(0) < lo->charAt(0) ||
            hi->charAt(0) - lo->charAt(0) > 255)
            return;
        const int count = hi->charAt(0) - lo->charAt(0) + 1;
        bool any = false;
        for (int i = 0; i < count; ++i)
            any = any || isFolded(first->charAt(0) + i);
        if (!any)
            return;
        std::string list = "[";
        for (int i = 0; i < count; ++i) {
            const icu::UnicodeString one(char16_t(first->charAt(0) + i));
            list += hexOf(folded(one).value_or(one));
        }
        m_edits.push_back({target.begin, target.begin + target.text.size(), list + "]"});
    }

    bool next(Token &token)
    {
        while (m_pos < m_cmap.size() && std::isspace(static_cast<unsigned char>(m_cmap[m_pos])))
            ++m_pos;
        if (m_pos >= m_cmap.size())
            return false;
        const size_t begin = m_pos;
        const char c = m_cmap[m_pos];
        if (c == '<' && m_pos + 1 < m_cmap.size() && m_cmap[m_pos + 1] != '<') {
            const size_t close = m_cmap.find('>', m_pos);
            m_pos = close == std::string_view::npos ? m_cmap.size() : close + 1;
            token = {m_cmap.substr(begin, m_pos - begin), begin, close != std::string_view::npos};
            return true;
        }
        if (c == '[' || c == ']') {
            ++m_pos;
        } else if (c == '(') {
            // A string; CMaps name their registry this way.
            int depth = 0;
            for (; m_pos < m_cmap.size(); ++m_pos) {
                if (m_cmap[m_pos] == '\\')
                    ++m_pos;
                else if (m_cmap[m_pos] == '(')
                    ++depth;
                else if (m_cmap[m_pos] == ')' && --depth == 0) {
                    ++m_pos;
                    break;
                }
            }
        } else {
            while (m_pos < m_cmap.size() &&
                   !std::isspace(static_cast<unsigned char>(m_cmap[m_pos])) &&
                   std::string_view("[]<>()").find(m_cmap[m_pos]) == std::string_view::npos)
                ++m_pos;
            if (m_pos == begin)
                ++m_pos; // "<<", ">>" and strays
        }
        token = {m_cmap.substr(begin, m_pos - begin), begin, false};
        return true;
    }

    std::string_view m_cmap;
    size_t m_pos = 0;
    bool m_inArray = false;
    std::vector<Edit> m_edits;
};

} // namespace

std::string foldedCMap(std::string_view cmap)
{
    return CMapFolder(cmap).run();
}

void foldTextMappings(QPDF &pdf)
{
    std::set<QPDFObjGen> done;
    for (QPDFObjectHandle font : pdf.getAllObjects()) {
        if (!font.isDictionary() || !font.getKey("/Type").isNameAndEquals("/Font"))
            continue;
        QPDFObjectHandle map = font.getKey("/ToUnicode");
        if (!map.isStream() || !done.insert(map.getObjGen()).second)
            continue;
        const std::shared_ptr<Buffer> data = map.getStreamData();
        const std::string_view cmap(reinterpret_cast<const char *>(data->getBuffer()),
                                    data->getSize());
        std::string changed = foldedCMap(cmap);
        if (changed != cmap)
            map.replaceStreamData(changed, QPDFObjectHandle::newNull(),
                                  QPDFObjectHandle::newNull());
    }
}
