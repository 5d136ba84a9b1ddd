/*
 * Makes the glyphs inside a mark's box read as the mark's text, by writing /ActualText spans into
 * the page's content. PdfTextLayer::apply joins the page's streams and hands the bytes to
 * TextSpanner, which follows the matrices and text settings, with advances from GlyphWidths, to
 * find where glyphs land. The walk changes nothing: it only records insertions as byte offsets
 * with their text, and rewrite weaves them in afterwards. The offsets therefore hold only for the
 * very bytes that were walked.
 */
#include "pdftextlayer.h"

#include <charconv>
#include <map>
#include <optional>
#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <set>

namespace {

// Horizontal advances of a font's glyphs, in thousandths of the font size.
class GlyphWidths
{
public:
    // A font that is no dictionary, or has no usable widths, leaves the map empty, and every code
    // then gets the default width.
    explicit GlyphWidths(QPDFObjectHandle font)
    {
        if (!font.isDictionary())
            return;
        if (font.getKey("/Subtype").isNameAndEquals("/Type0")) {
            // Codes are taken as two bytes and looked up directly as the CIDs that /W lists.
            m_twoByteCodes = true;
            QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
            if (descendants.isArray() && descendants.getArrayNItems() > 0)
                readCidWidths(descendants.getArrayItem(0));
            return;
        }
        QPDFObjectHandle first = font.getKey("/FirstChar");
        QPDFObjectHandle widths = font.getKey("/Widths");
        if (!first.isInteger() || !widths.isArray())
            return;
        const int start = first.getIntValueAsInt();
        for (int i = 0; i < widths.getArrayNItems(); ++i) {
            // With /FirstChar 32, the third entry is the width of code 34. An entry that is no
            // number is passed over, and its code gets the default.
            if (widths.getArrayItem(i).isNumber())
                m_widths[start + i] = widths.getArrayItem(i).getNumericValue();
        }
    }

    bool twoByteCodes() const { return m_twoByteCodes; }

    double width(int code) const
    {
        const auto found = m_widths.find(code);
        return found == m_widths.end() ? m_default : found->second;
    }

private:
    // /W holds "first [w1 w2 ...]" and "first last w" runs.
    void readCidWidths(QPDFObjectHandle cidFont)
    {
        if (!cidFont.isDictionary())
            return;
        if (cidFont.getKey("/DW").isNumber())
            m_default = cidFont.getKey("/DW").getNumericValue();
        QPDFObjectHandle w = cidFont.getKey("/W");
        if (!w.isArray())
            return;
        const int n = w.getArrayNItems();
        // For [3 [500 600] 10 12 250], code 3 gets 500, 4 gets 600, and 10 to 12 get 250 each. A
        // run of neither form ends the reading, as the start of the next one cannot be told;
        // widths read so far stay.
        for (int i = 0; i + 1 < n;) {
            QPDFObjectHandle first = w.getArrayItem(i);
            QPDFObjectHandle next = w.getArrayItem(i + 1);
            if (!first.isInteger())
                return;
            const int start = first.getIntValueAsInt();
            if (next.isArray()) {
                for (int k = 0; k < next.getArrayNItems(); ++k) {
                    if (next.getArrayItem(k).isNumber())
                        m_widths[start + k] = next.getArrayItem(k).getNumericValue();
                }
                i += 2;
            } else if (i + 2 < n && next.isInteger() && w.getArrayItem(i + 2).isNumber()) {
                const double value = w.getArrayItem(i + 2).getNumericValue();
                // Keeps a damaged range from filling the map with more than 65536 codes.
                const int last = std::min(next.getIntValueAsInt(), start + 65535);
                for (int code = start; code <= last; ++code)
                    m_widths[code] = value;
                i += 3;
            } else {
                return;
            }
        }
    }

    std::map<int, double> m_widths;
    // The default that PDF sets for /DW; it also serves simple fonts for codes without a width.
    double m_default = 1000;
    bool m_twoByteCodes = false;
};

using Token = QPDFTokenizer::Token;

// Anything but a number counts as 0. from_chars ignores the locale, so the decimal point is read
// the same everywhere.
double number(const Token &token)
{
    if (token.getType() != QPDFTokenizer::tt_integer && token.getType() != QPDFTokenizer::tt_real)
        return 0;
    const std::string &text = token.getValue();
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Follows the drawing of a page: where each glyph lands, and which text-showing operators
// draw glyphs inside which mark. Then writes the page's content again with each such run of
// operators in a marked-content span that carries the mark's text.
class TextSpanner
{
public:
    // Keeps references to the marks and texts, so both must outlive the spanner. The text index of
    // each mark must lie within the texts, since shown does not check it.
    TextSpanner(QPDFObjectHandle fonts, const std::vector<PdfTextLayer::Mark> &marks,
                const std::vector<std::string> &texts)
        : m_fonts(fonts), m_marks(marks), m_texts(texts)
    {}

    // Reads the content token by token: lighter than parsing it into objects, which matters
    // for pages of a few thousand glyphs each.
    void run(const std::string &content)
    {
        const auto input = std::make_shared<BufferInputSource>("page content", content);
        QPDFTokenizer tokenizer;
        tokenizer.allowEOF();
        for (;;) {
            // The last argument lets a malformed token come back as a token instead of an
            // exception, so the walk goes on past damage.
            const Token token = tokenizer.readToken(input, "page content", true);
            const auto type = token.getType();
            if (type == QPDFTokenizer::tt_eof)
                break;
            const auto offset = size_t(input->getLastOffset());
            // Whatever is not an operator waits as an operand, array brackets included, so TJ sees
            // its array as a flat list of tokens.
            if (type != QPDFTokenizer::tt_word) {
                if (m_operands.empty())
                    m_operandsStart = offset;
                m_operands.push_back(token);
                continue;
            }
            // A span has to open before the operands, not before the operator. In "BT (Hi) Tj ET"
            // the start is 3, at the bracket, and the end is 10, just after Tj.
            const size_t start = m_operands.empty() ? offset : m_operandsStart;
            operation(token.getValue(), start, offset + token.getRawValue().size());
            m_operands.clear();
            if (token.getValue() == "ID") {
                // An inline image's data follows the blank after ID.
                char blank = 0;
                input->read(&blank, 1);
                // The image data is read as one token and thrown away, so that its bytes are not
                // taken for operators.
                tokenizer.expectInlineImage(input);
                tokenizer.readToken(input, "page content", true);
            }
        }
        // Content that stops without ET may leave a span open.
        closeSpan();
    }

    // The content with the spans written in.
    std::string rewrite(std::string_view content) const
    {
        std::string out;
        out.reserve(content.size() + m_insertions.size() * 40);
        size_t copied = 0;
        // Relies on the insertions being in ascending order, which holds because a span is closed
        // before the next one opens. For "BT (Hi) Tj ET" the opening goes in at 3 and the closing
        // at 10, and the drawing itself is copied unchanged.
        for (const auto &[at, text] : m_insertions) {
            const size_t to = std::min(at, content.size());
            out.append(content.substr(copied, to - copied));
            out += text;
            copied = to;
        }
        out.append(content.substr(copied));
        return out;
    }

    // Counts texts, not boxes: two marks with the same text index count once.
    int marksFound() const { return int(m_used.size()); }

private:
    struct GraphicsState
    {
        QPDFMatrix ctm;
    };

    // Updates the state for one operator and its operands; start and end matter only to those that
    // show text. Operators not listed, and most listed ones with the wrong number of operands, are
    // passed over.
    void operation(const std::string &op, size_t start, size_t end)
    {
        if (op == "q") {
            m_stack.push_back(m_state);
        } else if (op == "Q") {
            // A Q without its q changes nothing.
            if (!m_stack.empty()) {
                m_state = m_stack.back();
                m_stack.pop_back();
            }
        } else if (op == "cm" && m_operands.size() == 6) {
            m_state.ctm.concat(matrixOperands());
        } else if (op == "BT") {
            m_textMatrix = m_lineMatrix = QPDFMatrix();
        } else if (op == "ET") {
            // Marked content opened inside a text object must also end inside it.
            closeSpan();
        } else if (op == "Tf" && m_operands.size() == 2) {
            m_fontSize = number(m_operands[1]);
            m_widths = fontWidths(m_operands[0]);
        } else if (op == "Tm" && m_operands.size() == 6) {
            m_textMatrix = m_lineMatrix = matrixOperands();
        } else if ((op == "Td" || op == "TD") && m_operands.size() == 2) {
            // TD also sets the leading: "0 -12 TD" makes it 12, so that a later T* moves down by
            // 12 again.
            if (op == "TD")
                m_leading = -number(m_operands[1]);
            nextLine(number(m_operands[0]), number(m_operands[1]));
        } else if (op == "T*") {
            nextLine(0, -m_leading);
        } else if (op == "TL" && m_operands.size() == 1) {
            m_leading = number(m_operands[0]);
        } else if (op == "Tc" && m_operands.size() == 1) {
            m_charSpacing = number(m_operands[0]);
        } else if (op == "Tw" && m_operands.size() == 1) {
            m_wordSpacing = number(m_operands[0]);
        } else if (op == "Tz" && m_operands.size() == 1) {
            // Tz is a percentage: 80 becomes 0.8.
            m_horizontalScale = number(m_operands[0]) / 100;
        } else if (op == "Ts" && m_operands.size() == 1) {
            m_rise = number(m_operands[0]);
        } else if (op == "Tj" || op == "'" || op == "\"") {
            // Both quote operators go to the next line before they draw.
            if (op != "Tj")
                nextLine(0, -m_leading);
            if (op == "\"" && m_operands.size() == 3) {
                m_wordSpacing = number(m_operands[0]);
                m_charSpacing = number(m_operands[1]);
            }
            if (!m_operands.empty() && m_operands.back().getType() == QPDFTokenizer::tt_string)
                shown(showString(m_operands.back().getValue()), start, end);
        } else if (op == "TJ") {
            // [(string) adjustment (string) ...]
            int mark = -2;
            // -2 stands for "no string yet", since -1 already means a string outside the marks.
            // The first string decides for the whole array, because a span can only enclose a
            // whole operator.
            for (const Token &item : m_operands) {
                if (item.getType() == QPDFTokenizer::tt_string) {
                    const int itemMark = showString(item.getValue());
                    mark = mark == -2 ? itemMark : mark;
                } else if (item.getType() == QPDFTokenizer::tt_integer ||
                           item.getType() == QPDFTokenizer::tt_real) {
                    // Adjustments are thousandths of the font size and are subtracted: -250 at
                    // size 12 moves 3 to the right.
                    advance(-number(item) / 1000 * m_fontSize * m_horizontalScale);
                }
            }
            shown(mark == -2 ? -1 : mark, start, end);
        }
    }

    // Reads six operands without checking; the callers test the count first.
    QPDFMatrix matrixOperands() const
    {
        return QPDFMatrix(number(m_operands[0]), number(m_operands[1]), number(m_operands[2]),
                          number(m_operands[3]), number(m_operands[4]), number(m_operands[5]));
    }

    // QPDFMatrix::concat(m) makes "m, then this": a move in text space comes first.
    void nextLine(double tx, double ty)
    {
        // Starts from the line matrix, not from where the last glyph ended, as line moves are
        // relative to the start of the line.
        m_lineMatrix.concat(QPDFMatrix(1, 0, 0, 1, tx, ty));
        m_textMatrix = m_lineMatrix;
    }

    // Leaves the line matrix alone, so that the next line still starts under this one.
    void advance(double tx) { m_textMatrix.concat(QPDFMatrix(1, 0, 0, 1, tx, 0)); }

    // Reads each font once per page, by its resource name. The pointer stays good while more fonts
    // are added, since a std::map does not move its elements. Null, for no font at all, makes
    // glyphs 0 wide, while a name missing from the resources gets default widths.
    const GlyphWidths *fontWidths(const Token &name)
    {
        if (name.getType() != QPDFTokenizer::tt_name || !m_fonts.isDictionary())
            return nullptr;
        const std::string key = name.getValue();
        auto found = m_fontWidths.find(key);
        if (found == m_fontWidths.end())
            found = m_fontWidths.emplace(key, GlyphWidths(m_fonts.getKey(key))).first;
        return &found->second;
    }

    // Moves past the glyphs of a string; returns the mark its first glyph lies in, or -1.
    int showString(const std::string &codes)
    {
        const bool twoBytes = m_widths && m_widths->twoByteCodes();
        const size_t step = twoBytes ? 2 : 1;
        int first = -1;
        // Goes through all glyphs although only the first one's mark is returned: the text matrix
        // and m_lastMark must be right for the next string. An odd byte at the end of two-byte
        // codes is left out.
        for (size_t i = 0; i + step <= codes.size(); i += step) {
            // The casts keep bytes above 127 from turning negative. The bytes 1 and 65 make code
            // 321.
            const int code = twoBytes ? (static_cast<unsigned char>(codes[i]) << 8) |
                                            static_cast<unsigned char>(codes[i + 1])
                                      : static_cast<unsigned char>(codes[i]);
            const double width = m_widths ? m_widths->width(code) / 1000 * m_fontSize : 0;
            // Has to come before advance, while the text matrix still stands at this glyph's
            // origin.
            const int mark = markOfGlyph(width);
            if (i == 0)
                first = mark;
            double tx = width + m_charSpacing;
            // PDF applies word spacing to the single-byte code 32 only, not to two-byte codes.
            if (!twoBytes && code == ' ')
                tx += m_wordSpacing;
            advance(tx * m_horizontalScale);
        }
        return first;
    }

    // The mark whose box holds the middle of the glyph about to be drawn. A glyph without
    // width (a vowel sign or a point) hangs on the letter before it.
    int markOfGlyph(double width)
    {
        // Text space goes through the text matrix first and then the page's, which gives the
        // coordinates the boxes are in. The point tested is halfway along the advance, at baseline
        // height plus rise, so a glyph 6 wide is tested 3 from its origin.
        QPDFMatrix toPage = m_state.ctm;
        toPage.concat(m_textMatrix);
        double x = 0;
        double y = 0;
        toPage.transform(width * m_horizontalScale / 2, m_rise, x, y);
        // Such a glyph may sit just past the edge of its letter's box, hence the slack of 2.
        if (width <= 0 && m_lastMark >= 0 && inBox(m_marks[size_t(m_lastMark)].box, x, y, 2))
            return m_lastMark;
        // The renderer draws words mostly in the order of their marks.
        for (const int candidate : {m_lastMark, m_lastMark + 1}) {
            // Trying the last mark and the next one saves the search below for most glyphs in
            // order. After a glyph outside all marks, m_lastMark is -1 and the next one tried is
            // mark 0.
            if (candidate >= 0 && size_t(candidate) < m_marks.size() &&
                inBox(m_marks[size_t(candidate)].box, x, y, 0))
                return m_lastMark = candidate;
        }
        for (size_t i = 0; i < m_marks.size(); ++i) {
            if (inBox(m_marks[i].box, x, y, 0))
                return m_lastMark = int(i);
        }
        return m_lastMark = -1;
    }

    static bool inBox(const QPDFObjectHandle::Rectangle &box, double x, double y, double slack)
    {
        return x >= box.llx - slack && x <= box.urx + slack && y >= box.lly - slack &&
               y <= box.ury + slack;
    }

    // A text-showing operator from `start` to `end` drew glyphs in `mark` (-1: none).
    void shown(int mark, size_t start, size_t end)
    {
        // Operators in a row that begin in the same mark share one span; a change of mark, or text
        // outside the marks, ends it.
        if (mark != m_spanMark)
            closeSpan();
        if (mark < 0)
            return;
        if (m_spanMark < 0) {
            const int text = m_marks[size_t(mark)].text;
            // The whole word goes with its first glyphs; any more of them read as nothing.
            const std::string actual = m_used.insert(text).second ? m_texts[size_t(text)] : "";
            m_insertions.emplace_back(
                start, "/Span <</ActualText " +
                           QPDFObjectHandle::newUnicodeString(actual).unparse() + ">> BDC\n");
            m_spanMark = mark;
        }
        // Only the end moves on here; EMC is recorded when the span closes, as the next operator
        // may still extend it.
        m_spanEnd = end;
    }

    // Does nothing without an open span, so it can be called at every possible end.
    void closeSpan()
    {
        if (m_spanMark < 0)
            return;
        m_insertions.emplace_back(m_spanEnd, "\nEMC");
        m_spanMark = -1;
    }

    QPDFObjectHandle m_fonts;
    const std::vector<PdfTextLayer::Mark> &m_marks;
    const std::vector<std::string> &m_texts;

    std::vector<Token> m_operands;
    size_t m_operandsStart = 0;
    GraphicsState m_state;
    std::vector<GraphicsState> m_stack;
    QPDFMatrix m_textMatrix;
    QPDFMatrix m_lineMatrix;
    std::map<std::string, GlyphWidths> m_fontWidths;
    // Points into m_fontWidths.
    const GlyphWidths *m_widths = nullptr;
    double m_fontSize = 0;
    double m_leading = 0;
    double m_charSpacing = 0;
    double m_wordSpacing = 0;
    double m_horizontalScale = 1;
    double m_rise = 0;
    // The mark of the last glyph, which can differ from m_spanMark when one operator draws across
    // several marks.
    int m_lastMark = -1;

    int m_spanMark = -1;
    size_t m_spanEnd = 0;
    std::set<int> m_used;
    std::vector<std::pair<size_t, std::string>> m_insertions;
};

} // namespace

// Returns how many different texts were placed. With 0 the drawing is not rewritten.
int PdfTextLayer::apply(QPDFPageObjectHelper &page, const std::vector<Mark> &marks) const
{
    std::vector<Mark> known;
    for (const Mark &mark : marks) {
        if (mark.text >= 0 && size_t(mark.text) < m_texts.size())
            known.push_back(mark);
    }
    if (known.empty())
        return 0;
    // An operator and its operands may lie in different streams of the page, and the offsets need
    // a single run of bytes.
    page.coalesceContentStreams();
    QPDFObjectHandle contents = page.getObjectHandle().getKey("/Contents");
    if (!contents.isStream())
        return 0;
    // The view below points into this buffer, so it must live until rewrite has made its copy.
    const std::shared_ptr<Buffer> data = contents.getStreamData();
    const std::string_view content(reinterpret_cast<const char *>(data->getBuffer()),
                                   data->getSize());
    // The resources may be inherited from the page tree; they are only read, so no copy of shared
    // ones is asked for.
    QPDFObjectHandle resources = page.getAttribute("/Resources", false);
    TextSpanner spanner(resources.isDictionary() ? resources.getKey("/Font")
                                                 : QPDFObjectHandle::newNull(),
                        known, m_texts);
    spanner.run(std::string(content));
    // The null filter and parameters say that the new data is not compressed.
    if (spanner.marksFound() > 0)
        contents.replaceStreamData(spanner.rewrite(content), QPDFObjectHandle::newNull(),
                                   QPDFObjectHandle::newNull());
    return spanner.marksFound();
}
