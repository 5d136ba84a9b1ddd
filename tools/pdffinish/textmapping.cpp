/*
 * Rewrites the text a PDF attaches to its glyphs, both in the fonts' ToUnicode maps and in the
 * /ActualText strings of page content, so that ligatures, presentation forms and radicals become
 * ordinary characters. Both paths end in one folding function, which returns nothing when a text
 * is to stay. The maps go through a small CMap reader that collects replacements by offset and
 * splices them in at the end; page content goes through qpdf's tokenizer and is copied piece by
 * piece. Bytes outside the replaced tokens are carried over as they were, and a stream is replaced
 * only when its data changed.
 */
#include "textmapping.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QUtil.hh>
#include <set>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <vector>

namespace {

// Each character of the CJK Radicals Supplement that stands for a unified ideograph, with it.
struct Radical
{
    UChar32 radical;
    UChar32 ideograph;
};
// The entries must be in ascending order of `radical`, because foldedOne finds them by binary
// search.
constexpr Radical kRadicals[] = {
#include "radicals.inc"
};

// Limits folding to these blocks. A character outside them stays even where NFKC would change it:
// superscript two (U+00B2) does not become a plain 2.
bool isFolded(UChar32 c)
{
    return (c >= 0x2E80 && c <= 0x2FDF) || // CJK and Kangxi radicals
           (c >= 0xF900 && c <= 0xFAFF) || // CJK compatibility ideographs
           (c >= 0xFB00 && c <= 0xFB06) || // Latin ligatures
           (c >= 0xFB1D && c <= 0xFDFF) || // Hebrew and Arabic presentation forms
           (c >= 0xFE70 && c <= 0xFEFF);
}

// Digits and vowel signs have direction classes of their own, so they count neither as
// right-to-left nor as left-to-right.
bool isRightToLeft(UChar32 c)
{
    const UCharDirection direction = u_charDirection(c);
    return direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC;
}

bool isLeftToRight(UChar32 c)
{
    return u_charDirection(c) == U_LEFT_TO_RIGHT;
}

// The characters one folded code point stands for.
icu::UnicodeString foldedOne(UChar32 c, const icu::Normalizer2 &nfkc, UErrorCode &status)
{
    if (c >= 0x2E80 && c <= 0x2EFF) {
        // The supplement's radicals have no compatibility mappings; Unicode lists the
        // ideographs they look like apart from them.
        const auto found = std::ranges::lower_bound(kRadicals, c, {}, &Radical::radical);
        // A radical without an entry in the table stands for itself.
        return found != std::end(kRadicals) && found->radical == c
                   ? icu::UnicodeString(found->ideograph)
                   : icu::UnicodeString(c);
    }
    return nfkc.normalize(icu::UnicodeString(c), status);
}

} // namespace

// Folds the characters that need it, then puts the letters of a right-to-left glyph in reverse.
// The single character U+FEFB (lam-alef) becomes U+0644 U+0627 and comes out as U+0627 U+0644.
// Returns nothing when the text stays as it is or when ICU fails, so callers keep what they had.
std::optional<icu::UnicodeString> foldedGlyphText(const icu::UnicodeString &text)
{
    bool fold = false;
    bool rightToLeft = false;
    bool leftToRight = false;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        fold = fold || isFolded(c);
        rightToLeft = rightToLeft || isRightToLeft(c);
        leftToRight = leftToRight || isLeftToRight(c);
    }
    // Without a character to fold, only a right-to-left text of two or more code points needs
    // work, for its order; one letter has nothing to reverse.
    if (!fold && !(rightToLeft && !leftToRight && text.countChar32() > 1))
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status))
        return std::nullopt;
    std::vector<UChar32> letters;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        // Normalizing one character at a time keeps NFKC away from the neighbours that are not to
        // be folded.
        const icu::UnicodeString one = isFolded(c) ? foldedOne(c, *nfkc, status) : c;
        for (int32_t k = 0; k < one.length(); k = one.moveIndex32(k, 1))
            letters.push_back(one.char32At(k));
    }
    if (U_FAILURE(status))
        return std::nullopt;
    // A glyph's text stands in the line where its glyph does, and a right-to-left line's
    // glyphs go from left to right, against the reading order. Readers give the letters of a
    // glyph places across it in the order of its text and read the line back from the right:
    // the letters of a right-to-left glyph (lam-alef, a letter with its vowel sign) go in
    // reverse too, or lam-alef would read alef-lam.
    if (!leftToRight && std::ranges::any_of(letters, isRightToLeft))
        std::ranges::reverse(letters);
    icu::UnicodeString out;
    for (const UChar32 c : letters)
        out.append(c);
    return out != text ? std::optional(out) : std::nullopt;
}

namespace {

// A hex string's bytes as UTF-16BE text, or nothing when it is no such text.
std::optional<icu::UnicodeString> utf16Of(std::string_view hex)
{
    const std::string bytes = QUtil::hex_decode(std::string(hex));
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    // A character beyond U+FFFF comes as two surrogates, appended one after the other; the code
    // point loops then see them as one.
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

// Reads a CMap token by token; only the targets of bfchar and bfrange entries change.
class CMapFolder
{
public:
    explicit CMapFolder(std::string_view cmap) : m_cmap(cmap) {}

    // Edits refer to offsets in the original text and are applied only after the last token.
    // Tokens are read from front to back, so the edits are already in order and do not overlap.
    // The reading position is not reset, so an object is good for one run.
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
                // Entries are pairs of code and target. Only the second is folded; changing the
                // first would map another glyph.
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
        // A view into the CMap, not a copy; for a hex string it includes the angle brackets.
        std::string_view text;
        size_t begin = 0;
        bool hex = false;
    };
    struct Edit
    {
        // The edit replaces the bytes from `begin` up to but not including `end`.
        size_t begin;
        size_t end;
        std::string text;
    };

    // "<lo> <hi> <target>" with targets counting up from it, or "<lo> <hi> [<t1> <t2> ...]".
    void rangeToken(const Token &token, std::vector<Token> &entry)
    {
        // Inside the brackets each hex string is a target by itself. The two codes before them
        // wait in `entry` until the closing bracket clears it.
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
        if (const auto changed = foldedGlyphText(*text))
            m_edits.push_back({token.begin, token.begin + token.text.size(), hexOf(*changed)});
    }

    // A counting range whose targets need folding becomes a list of targets.
    void foldCountingRange(const Token &low, const Token &high, const Token &target)
    {
        // The codes are read as UTF-16 only to get their numbers: each must be exactly two bytes,
        // as must the first target. A range that runs backwards or spans more than 256 codes is
        // left alone.
        const auto lo = utf16Of(low.text.substr(1, low.text.size() - 2));
        const auto hi = utf16Of(high.text.substr(1, high.text.size() - 2));
        const auto first = utf16Of(target.text.substr(1, target.text.size() - 2));
        if (!lo || !hi || !first || lo->length() != 1 || hi->length() != 1 ||
            first->length() != 1 || hi->charAt(0) < lo->charAt(0) ||
            hi->charAt(0) - lo->charAt(0) > 255)
            return;
        const int count = hi->charAt(0) - lo->charAt(0) + 1;
        bool any = false;
        // Testing for folding is enough here: each target is a single UTF-16 unit, so there is no
        // order to reverse.
        for (int i = 0; i < count; ++i)
            any = any || isFolded(first->charAt(0) + i);
        if (!any)
            return;
        // Folded targets no longer count up by one, so each is written out. The range <0003>
        // <0004> <FB00> has two codes, and its target becomes [<00660066><00660069>], the letters
        // ff and fi.
        std::string list = "[";
        for (int i = 0; i < count; ++i) {
            const icu::UnicodeString one(char16_t(first->charAt(0) + i));
            // Once the range is a list, targets that need no folding must be listed too, or later
            // codes would get the wrong text.
            list += hexOf(foldedGlyphText(one).value_or(one));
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
            // Parentheses may nest, so the string ends where the depth returns to zero; a
            // backslash takes the next character out of the count.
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
            // Each call must move on by at least one character, or run would never reach the end.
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

// The stream's data replaced by `rewrite` of it, where that changes it.
void rewriteStream(QPDFObjectHandle stream, std::string (*rewrite)(std::string_view))
{
    // This is the data with its filters undone. `data` has to stay alive as long as `was`, which
    // only points into it.
    const std::shared_ptr<Buffer> data = stream.getStreamData();
    const std::string_view was(reinterpret_cast<const char *>(data->getBuffer()), data->getSize());
    std::string changed = rewrite(was);
    // The null filter and parameters declare the new data as not encoded. An unchanged stream is
    // not touched and keeps its own encoding.
    if (changed != was)
        stream.replaceStreamData(changed, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
}

} // namespace

std::string foldedCMap(std::string_view cmap)
{
    return CMapFolder(cmap).run();
}

void foldTextMappings(QPDF &pdf)
{
    // Fonts may share one map, and folding it twice would do harm: letters reversed by the first
    // pass would be turned back by the second.
    std::set<QPDFObjGen> done;
    for (QPDFObjectHandle font : pdf.getAllObjects()) {
        if (!font.isDictionary() || !font.getKey("/Type").isNameAndEquals("/Font"))
            continue;
        QPDFObjectHandle map = font.getKey("/ToUnicode");
        if (!map.isStream() || !done.insert(map.getObjGen()).second)
            continue;
        rewriteStream(map, foldedCMap);
    }
}

// Replaces the string that directly follows each /ActualText name and copies everything else.
// `copied` marks how far `content` has been taken over into `out`.
std::string foldedActualTexts(std::string_view content)
{
    if (content.find("/ActualText") == std::string_view::npos)
        return std::string(content);
    const auto input = std::make_shared<BufferInputSource>("page content", std::string(content));
    // The end of the input is to come as a token of its own, which ends the loop.
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();
    std::string out;
    size_t copied = 0;
    bool named = false; // the token before was /ActualText
    for (;;) {
        // The last argument allows bad tokens to be returned instead of thrown. Reading stops at
        // one, and the rest of the content is kept as it stands.
        const QPDFTokenizer::Token token = tokenizer.readToken(input, "page content", true);
        const auto type = token.getType();
        if (type == QPDFTokenizer::tt_eof || type == QPDFTokenizer::tt_bad)
            break;
        if (named && type == QPDFTokenizer::tt_string) {
            // The string may be in PDFDocEncoding or Unicode, so qpdf decodes it to UTF-8 first.
            const auto text = icu::UnicodeString::fromUTF8(
                QPDFObjectHandle::newString(token.getValue()).getUTF8Value());
            if (const auto changed = foldedGlyphText(text)) {
                // The offset of the token just read. The tokenizer reads a copy of `content`, so
                // its offsets hold for both.
                const auto at = size_t(input->getLastOffset());
                std::string utf8;
                out.append(content.substr(copied, at - copied));
                out += QPDFObjectHandle::newUnicodeString(changed->toUTF8String(utf8)).unparse();
                // The raw value is the string as written, with its delimiters and escapes; the
                // decoded value can differ in length and would resume at the wrong byte.
                copied = at + token.getRawValue().size();
            }
        }
        named = type == QPDFTokenizer::tt_name && token.getValue() == "/ActualText";
        if (type == QPDFTokenizer::tt_word && token.getValue() == "ID") {
            // An inline image's data follows the blank after ID.
            char blank = 0;
            // The image's bytes could look like any token, so the tokenizer is told to take them
            // as one. The blank has to be consumed before that, as it is not part of the data.
            input->read(&blank, 1);
            tokenizer.expectInlineImage(input);
            tokenizer.readToken(input, "page content", true);
        }
    }
    // An edit always lies behind an /ActualText name, so `copied` is above zero once there has
    // been one.
    if (copied == 0)
        return std::string(content);
    out.append(content.substr(copied));
    return out;
}

void foldActualTexts(QPDF &pdf)
{
    for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        QPDFObjectHandle contents = page.getObjectHandle().getKey("/Contents");
        // Page contents are one stream or an array of them. Each is rewritten in place, so the
        // array and its order stay the same.
        std::vector<QPDFObjectHandle> streams;
        if (contents.isArray())
            streams = contents.getArrayAsVector();
        else
            streams.push_back(contents);
        for (QPDFObjectHandle stream : streams) {
            // A page without contents yields a null object here, which is passed over.
            if (stream.isStream())
                rewriteStream(stream, foldedActualTexts);
        }
    }
}
