/*
 * Builds a Type 3 PDF font holding only the digits 0 to 9 of one installed family. The family name
 * is resolved to a font file through fontconfig, FreeType reads that file, and each digit's
 * outline is passed through callbacks that append PDF path operators to a string, which becomes
 * that glyph's content stream. Everything stays in the font's own design units until the font
 * matrix scales it to one em. The result is all or nothing: a missing family, an unreadable file
 * or a single digit without an outline gives an empty optional, and the caller must then use
 * another font.
 */
#include "digitfont.h"

#include <cstdio>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <memory>

namespace {

// The file of the font that fontconfig matches to `family`, if its family is that one: a
// stand-in of another family would not be the face asked for. fontconfig's configuration is
// loaded for this alone and let go of afterwards, whoever else in the process uses its own:
// the one fontconfig keeps for the process would stay allocated until exit, where leak
// checkers count part of it as lost.
std::string fontFile(const std::string &family)
{
    std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(),
                                                                 FcConfigDestroy);
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
        FcNameParse(reinterpret_cast<const FcChar8 *>(family.c_str())), FcPatternDestroy);
    if (!config || !pattern)
        return {};
    // Both substitutions must come before FcFontMatch, which expects a pattern already completed
    // by the configuration's rules and the defaults.
    FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(
        FcFontMatch(config.get(), pattern.get(), &result), FcPatternDestroy);
    FcChar8 *file = nullptr;
    FcChar8 *matchedFamily = nullptr;
    // FcFontMatch returns the nearest font it has, so success alone proves nothing. The comparison
    // is exact, including case, and looks only at the first family name of the match.
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetString(match.get(), FC_FAMILY, 0, &matchedFamily) != FcResultMatch ||
        family != reinterpret_cast<const char *>(matchedFamily))
        return {};
    // The string belongs to the matched pattern, so it is copied into the result before that
    // pattern is destroyed.
    return reinterpret_cast<const char *>(file);
}

// A glyph's outline as PDF path operators, in font units.
struct PathWriter
{
    std::string path;
    // The current point, which FreeType does not pass to the callbacks but conicTo needs as the
    // start of its curve.
    FT_Vector last{};

    // Writes the points in order, then the operator. The list must not be empty, as its last point
    // becomes the current one.
    void point(const char *op, std::initializer_list<const FT_Vector *> points)
    {
        char text[32];
        for (const FT_Vector *p : points) {
            std::snprintf(text, sizeof text, "%ld %ld ", long(p->x), long(p->y));
            path += text;
        }
        path += op;
        path += '\n';
        last = **std::prev(points.end());
    }

    // Returning 0 tells FT_Outline_Decompose to go on; another value would stop it and be returned
    // as an error.
    static int moveTo(const FT_Vector *to, void *self)
    {
        static_cast<PathWriter *>(self)->point("m", {to});
        return 0;
    }
    static int lineTo(const FT_Vector *to, void *self)
    {
        static_cast<PathWriter *>(self)->point("l", {to});
        return 0;
    }
    // A quadratic curve is the cubic whose controls lie two thirds of the way to its control.
    static int conicTo(const FT_Vector *control, const FT_Vector *to, void *self)
    {
        auto *writer = static_cast<PathWriter *>(self);
        const FT_Vector from = writer->last;
        // Along one axis, from 0 with control 300 to 600 gives cubic controls 200 and 400. The
        // division is in whole font units and drops any fraction.
        const FT_Vector c1{from.x + 2 * (control->x - from.x) / 3,
                           from.y + 2 * (control->y - from.y) / 3};
        const FT_Vector c2{to->x + 2 * (control->x - to->x) / 3,
                           to->y + 2 * (control->y - to->y) / 3};
        writer->point("c", {&c1, &c2, to});
        return 0;
    }
    static int cubicTo(const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *self)
    {
        static_cast<PathWriter *>(self)->point("c", {c1, c2, to});
        return 0;
    }
};

// Indexed by digit value. The same strings key the glyph streams and fill the encoding, so the two
// cannot disagree.
constexpr const char *kDigitNames[] = {"/zero", "/one", "/two",   "/three", "/four",
                                       "/five", "/six", "/seven", "/eight", "/nine"};

// Maps the one-byte codes 30 to 39 (hex) to U+0030 onwards, so code 35 reads back as "5".
constexpr const char *kDigitsToUnicode = R"(/CIDInit /ProcSet findresource begin
12 dict begin
begincmap
/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def
/CMapName /Adobe-Identity-UCS def
/CMapType 2 def
1 begincodespacerange
<00> <FF>
endcodespacerange
1 beginbfrange
<30> <39> <0030>
endbfrange
endcmap
CMapName currentdict /CMap defineresource pop
end
end
)";

} // namespace

std::optional<DigitFont> makeDigitFont(QPDF &pdf, const std::string &family)
{
    const std::string file = fontFile(family);
    if (file.empty())
        return std::nullopt;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library))
        return std::nullopt;
    // Declared before the face's guard so that it is destroyed after it: the face must be released
    // while its library still exists.
    std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> libraryGuard(library,
                                                                              FT_Done_FreeType);
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), 0, &face))
        return std::nullopt;
    std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> faceGuard(face, FT_Done_Face);
    // Bitmap-only fonts have no outlines to draw, and units_per_EM is a divisor below.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)
        return std::nullopt;

    DigitFont digits;
    QPDFObjectHandle procs = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle widths = QPDFObjectHandle::newArray();
    QPDFObjectHandle differences = QPDFObjectHandle::newArray();
    // An encoding's differences start with a code, and the names after it take consecutive codes:
    // 48 is zero, 49 is one, up to 57.
    differences.appendItem(QPDFObjectHandle::newInteger('0'));
    for (int d = 0; d < 10; ++d) {
        // Index 0 means that the font has no such character. FT_LOAD_NO_SCALE keeps outline and
        // metrics in font units, so no size has to be set.
        const FT_UInt glyph = FT_Get_Char_Index(face, FT_ULong('0' + d));
        if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return std::nullopt;
        FT_BBox box;
        // The control box also encloses off-curve points, so it may be larger than the glyph but
        // never cuts it.
        FT_Outline_Get_CBox(&face->glyph->outline, &box);
        const long advance = face->glyph->metrics.horiAdvance;
        char head[96];
        // d1: the glyph takes the colour of the text that shows it.
        std::snprintf(head, sizeof head, "%ld 0 %ld %ld %ld %ld d1\n", advance, long(box.xMin),
                      long(box.yMin), long(box.xMax), long(box.yMax));
        PathWriter writer;
        writer.path = head;
        const FT_Outline_Funcs funcs = {&PathWriter::moveTo,
                                        &PathWriter::lineTo,
                                        &PathWriter::conicTo,
                                        &PathWriter::cubicTo,
                                        0,
                                        0};
        if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &writer))
            return std::nullopt;
        // Filling closes open contours by itself, so no closing operator is written.
        writer.path += "f\n";
        procs.replaceKey(std::string(kDigitNames[d]),
                         pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, writer.path)));
        widths.appendItem(QPDFObjectHandle::newInteger(advance));
        differences.appendItem(QPDFObjectHandle::newName(kDigitNames[d]));
        // In ems, unlike the widths above: an advance of 1024 in a font of 2048 units is 0.5, or
        // 4.5 points at size 9.
        digits.advance[size_t(d)] = double(advance) / face->units_per_EM;
    }

    const double unit = 1.0 / face->units_per_EM;
    QPDFObjectHandle encoding = QPDFObjectHandle::newDictionary();
    encoding.replaceKey("/Type", QPDFObjectHandle::newName("/Encoding"));
    encoding.replaceKey("/Differences", differences);
    QPDFObjectHandle font = QPDFObjectHandle::newDictionary();
    font.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
    font.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type3"));
    std::string name = "/";
    // "DejaVu Serif" becomes "/DejaVuSerif".
    for (const char c : family) {
        if (c != ' ')
            name += c;
    }
    font.replaceKey("/Name", QPDFObjectHandle::newName(name));
    font.replaceKey("/FontBBox", QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(
                                     double(face->bbox.xMin), double(face->bbox.yMin),
                                     double(face->bbox.xMax), double(face->bbox.yMax))));
    font.replaceKey("/FontMatrix", QPDFObjectHandle::newFromMatrix(
                                       QPDFObjectHandle::Matrix(unit, 0, 0, unit, 0, 0)));
    font.replaceKey("/CharProcs", procs);
    font.replaceKey("/Encoding", encoding);
    font.replaceKey("/FirstChar", QPDFObjectHandle::newInteger('0'));
    font.replaceKey("/LastChar", QPDFObjectHandle::newInteger('9'));
    // One entry for each code from FirstChar to LastChar, in font units, since a Type 3 font's
    // widths go through its FontMatrix.
    font.replaceKey("/Widths", widths);
    // Empty because the glyph streams use only path and fill operators and name no resource.
    font.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    font.replaceKey("/ToUnicode",
                    pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, kDigitsToUnicode)));
    digits.font = pdf.makeIndirectObject(font);
    return digits;
}
