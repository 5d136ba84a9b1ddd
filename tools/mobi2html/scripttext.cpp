#include "scripttext.h"

#include "finishnotes.h"
#include "glyphcoverage.h"
#include "htmlsanitizer.h"
#include "htmltokens.h"
#include "textcodec.h"
#include "textconv.h"

#include <algorithm>
#include <array>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace m2h {

namespace {

// Elements whose text is not running text.
constexpr std::array<std::string_view, 10> kNoRunningText = {
    "svg",    "math",  "textarea", "select", "option",
    "button", "title", "style",    "script", "noscript"};

// Scripts whose glyphs do not map back to their letters one by one, in order; and characters
// beyond the Basic Multilingual Plane (emoji, rarer ideographs), whose glyphs wkhtmltopdf maps
// back to no text at all.
bool needsMark(char32_t c)
{
    return (c >= 0x0900 && c <= 0x0FFF) || // Indic, Sinhala, Thai, Lao, Tibetan
           (c >= 0x1000 && c <= 0x109F) || // Myanmar
           (c >= 0x1780 && c <= 0x18AF) || // Khmer, Mongolian
           (c >= 0x19E0 && c <= 0x1B7F) || // Khmer symbols, Buginese, Tai Tham, Balinese
           (c >= 0x1CD0 && c <= 0x1CFF) || // Vedic extensions
           (c >= 0xA8E0 && c <= 0xA8FF) || // Devanagari extended
           (c >= 0xA980 && c <= 0xA9FF) || // Javanese
           (c >= 0xAA60 && c <= 0xAA7F) || // Myanmar extended
           c >= 0x10000;
}

// Devanagari and Bengali hang their letters from a headline. Their faces set the headline at
// 0.86 of DejaVu's capital height, and next to DejaVu text they look a size smaller; words in
// them are set larger (finishnotes::kLargerScriptClass) so that the headline comes close to the
// capitals. Thai, Tamil, Arabic and the ideographs already match the Latin letters beside them.
bool printsLarger(char32_t c)
{
    return (c >= 0x0900 && c <= 0x09FF) || // Devanagari, Bengali
           (c >= 0xA8E0 && c <= 0xA8FF) || // Devanagari extended
           (c >= 0x1CD0 && c <= 0x1CFF);   // Vedic extensions
}

bool isRightToLeftLetter(char32_t c)
{
    const UCharDirection direction = u_charDirection(static_cast<UChar32>(c));
    return direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC;
}

// What may stay in one run with right-to-left letters: the letters, their marks and joiners.
bool staysInRightToLeftRun(char32_t c)
{
    const UCharDirection direction = u_charDirection(static_cast<UChar32>(c));
    return direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC ||
           direction == U_DIR_NON_SPACING_MARK || direction == U_BOUNDARY_NEUTRAL;
}

bool isBlank(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Whether a text may hold letters of the scripts handled here: UTF-8 lead bytes from U+0590
// on, or an entity that could stand for one.
bool mayHoldScripts(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0xD6 || c == '&';
    });
}

// One letter of a text as written: a character or an entity standing for one.
struct Letter
{
    char32_t cp;
    size_t begin; // in the written text
    size_t end;
};

std::vector<Letter> lettersOf(std::string_view raw)
{
    std::vector<Letter> letters;
    const auto length = static_cast<int32_t>(raw.size());
    int32_t i = 0;
    while (i < length) {
        const auto begin = static_cast<size_t>(i);
        if (raw[begin] == '&') {
            const size_t semicolon = raw.find(';', begin);
            if (semicolon != std::string_view::npos && semicolon - begin <= 32) {
                const std::string_view entity = raw.substr(begin, semicolon + 1 - begin);
                const std::string decoded = decodeEntities(entity);
                UChar32 c = 0;
                int32_t at = 0;
                U8_NEXT(decoded.data(), at, static_cast<int32_t>(decoded.size()), c);
                if (decoded != entity && c >= 0 && at == static_cast<int32_t>(decoded.size())) {
                    letters.push_back({static_cast<char32_t>(c), begin, semicolon + 1});
                    i = static_cast<int32_t>(semicolon + 1);
                    continue;
                }
            }
        }
        UChar32 c = 0;
        U8_NEXT(raw.data(), i, length, c);
        letters.push_back(
            {c < 0 ? char32_t(0xFFFD) : static_cast<char32_t>(c), begin, static_cast<size_t>(i)});
    }
    return letters;
}

class ScriptPreparer
{
public:
    ScriptPreparer(const FontFallback &fonts, std::string_view languageTag,
                   std::vector<std::string> &texts)
        : m_fonts(fonts), m_texts(texts)
    {
        UErrorCode status = U_ZERO_ERROR;
        m_lines.reset(icu::BreakIterator::createLineInstance(
            icu::Locale(std::string(languageTag).c_str()), status));
        if (U_FAILURE(status))
            m_lines.reset();
    }

    std::string run(std::string_view html)
    {
        std::string out;
        out.reserve(html.size() + html.size() / 4);
        HtmlTokens tokens(html);
        HtmlToken token;
        while (tokens.next(token)) {
            if (token.kind == HtmlToken::Text) {
                if (m_inStyle > 0)
                    out += m_fonts.extendCss(token.raw, false);
                else if (m_noRunningText > 0 || !mayHoldScripts(token.raw))
                    out += token.raw;
                else
                    prepareText(token.raw, out);
                continue;
            }
            const bool opens = token.kind == HtmlToken::StartTag && !token.selfClosing &&
                               !isVoidElement(token.name);
            const int step = token.kind == HtmlToken::EndTag ? -1 : opens ? 1 : 0;
            if (std::find(kNoRunningText.begin(), kNoRunningText.end(), token.name) !=
                kNoRunningText.end())
                m_noRunningText = std::max(0, m_noRunningText + step);
            // A mark is a link, and links do not nest.
            if (token.name == "a")
                m_inLink = std::max(0, m_inLink + step);
            if (token.name == "style")
                m_inStyle = std::max(0, m_inStyle + step);
            if (token.kind == HtmlToken::StartTag)
                startTag(token, out);
            else
                out += token.raw;
        }
        return out;
    }

private:
    // A start tag as it was, or rewritten when it names fonts.
    void startTag(const HtmlToken &token, std::string &out) const
    {
        const bool namesFonts = token.attribute("style") || token.attribute("face");
        if (!namesFonts) {
            out += token.raw;
            return;
        }
        out += '<' + token.name;
        for (const auto &[name, value] : token.attributes) {
            std::string written = value;
            if (name == "style")
                written = m_fonts.extendCss(value, true);
            else if (name == "face" && token.name == "font")
                written = m_fonts.extendFamilies(value);
            out += ' ' + name + "=\"" + escapeHtml(written) + '"';
        }
        out += token.selfClosing ? "/>" : ">";
    }

    struct Wrap
    {
        size_t first; // letters
        size_t last;
        bool mark; // or a run set apart from right-to-left letters
    };

    void prepareText(std::string_view raw, std::string &out)
    {
        const std::vector<Letter> letters = lettersOf(raw);
        const bool rightToLeft = std::any_of(letters.begin(), letters.end(), [](const Letter &l) {
            return isRightToLeftLetter(l.cp);
        });
        std::vector<Wrap> wraps = markedWords(letters);
        if (rightToLeft)
            wraps = withRunsApart(letters, std::move(wraps));
        if (wraps.empty() && !rightToLeft) {
            out += raw;
            return;
        }
        auto wrap = wraps.begin();
        for (size_t i = 0; i < letters.size(); ++i) {
            if (wrap != wraps.end() && wrap->first == i) {
                if (wrap->mark) {
                    bool standIn = false;
                    bool larger = false;
                    std::string word;
                    for (size_t k = wrap->first; k < wrap->last; ++k) {
                        AppendUtf8(word, letters[k].cp);
                        standIn = standIn || !drawable(letters[k].cp);
                        larger = larger || printsLarger(letters[k].cp);
                    }
                    out += "<a class=\"tarnwick-text";
                    if (larger)
                        out += " " + std::string(finishnotes::kLargerScriptClass);
                    out += "\" href=\"";
                    out += standIn ? finishnotes::kStandInPrefix : finishnotes::kTextPrefix;
                    out += std::to_string(m_texts.size()) + "\">";
                    m_texts.push_back(std::move(word));
                } else {
                    out += "<tarnwick-run>";
                }
            }
            if (wrap != wraps.end() && wrap->mark && !drawable(letters[i].cp))
                out += "\uFFFD";
            else
                out.append(raw.substr(letters[i].begin, letters[i].end - letters[i].begin));
            if (wrap != wraps.end() && wrap->last == i + 1) {
                out += wrap->mark ? "</a>" : "</tarnwick-run>";
                ++wrap;
            }
            // The renderer finds no place to break a line of right-to-left text by itself.
            if (rightToLeft && isBlank(letters[i].cp) &&
                (i + 1 == letters.size() || !isBlank(letters[i + 1].cp)))
                out += "<wbr>";
        }
    }

    // Whether a font draws the character; what draws nothing anyway (white space, controls,
    // joiners and variation selectors) counts as drawn, and so does all before U+0590 (Latin
    // to Armenian), which DejaVu has.
    bool drawable(char32_t c) const
    {
        const auto cp = static_cast<UChar32>(c);
        return c < 0x0590 || u_isUWhiteSpace(cp) || u_charType(cp) == U_CONTROL_CHAR ||
               u_hasBinaryProperty(cp, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || someFontDraws(c);
    }

    // The words that need a mark, cut where the renderer could break the line.
    std::vector<Wrap> markedWords(const std::vector<Letter> &letters)
    {
        std::vector<Wrap> words;
        const auto marked = [this](const Letter &l) { return needsMark(l.cp) || !drawable(l.cp); };
        if (!m_lines || m_inLink > 0 || std::none_of(letters.begin(), letters.end(), marked))
            return words;
        icu::UnicodeString text;
        std::vector<int32_t> starts; // of each letter in `text`
        starts.reserve(letters.size() + 1);
        for (const Letter &letter : letters) {
            starts.push_back(text.length());
            text.append(static_cast<UChar32>(letter.cp));
        }
        starts.push_back(text.length());
        m_lines->setText(text);
        size_t from = 0;
        for (int32_t boundary = m_lines->next(); boundary != icu::BreakIterator::DONE;
             boundary = m_lines->next()) {
            const auto to = std::min(
                size_t(std::lower_bound(starts.begin(), starts.end(), boundary) - starts.begin()),
                letters.size());
            size_t first = from;
            size_t last = to;
            from = to;
            while (first < last && isBlank(letters[first].cp))
                ++first;
            while (last > first && isBlank(letters[last - 1].cp))
                --last;
            if (std::any_of(letters.begin() + long(first), letters.begin() + long(last), marked))
                words.push_back({first, last, true});
        }
        return words;
    }

    // The renderer misplaces right-to-left letters that share a run with punctuation, digits
    // or letters of other scripts; each such stretch outside the marks goes apart.
    static std::vector<Wrap> withRunsApart(const std::vector<Letter> &letters,
                                           std::vector<Wrap> marks)
    {
        std::vector<Wrap> wraps;
        auto mark = marks.begin();
        size_t i = 0;
        while (i < letters.size()) {
            if (mark != marks.end() && mark->first == i) {
                wraps.push_back(*mark);
                i = mark->last;
                ++mark;
                continue;
            }
            const size_t limit = mark != marks.end() ? mark->first : letters.size();
            if (isBlank(letters[i].cp) || staysInRightToLeftRun(letters[i].cp)) {
                ++i;
                continue;
            }
            const size_t first = i;
            while (i < limit && !isBlank(letters[i].cp) && !staysInRightToLeftRun(letters[i].cp))
                ++i;
            wraps.push_back({first, i, false});
        }
        return wraps;
    }

    const FontFallback &m_fonts;
    std::vector<std::string> &m_texts;
    std::unique_ptr<icu::BreakIterator> m_lines;
    int m_noRunningText = 0;
    int m_inLink = 0;
    int m_inStyle = 0;
};

} // namespace

std::string prepareScripts(std::string_view html, const FontFallback &fonts,
                           std::string_view languageTag, std::vector<std::string> &texts)
{
    return ScriptPreparer(fonts, languageTag, texts).run(html);
}

} // namespace m2h
