// Books in every script, end to end with the real tools: each paragraph's words come back out
// of the PDF, a font covering each script is embedded as a subset, right-to-left text stays
// on the page.

#include "pdffacts.h"
#include "recipefixture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace fs = std::filesystem;

namespace {

class ScriptPdf : public EachRenderer
{
};
TARNWICK_EACH_RENDERER(ScriptPdf);

// The PDF's text as a reader would search it: compatibility forms folded, direction marks
// dropped, every run of white space one blank.
std::string SearchableText(const fs::path &pdf)
{
    const std::string text = RunProcess({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"}).Output;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfkc = icu::Normalizer2::getNFKCInstance(status);
    icu::UnicodeString folded = nfkc->normalize(icu::UnicodeString::fromUTF8(text), status);
    EXPECT_TRUE(U_SUCCESS(status));
    icu::UnicodeString plain;
    bool blank = false;
    for (int32_t i = 0; i < folded.length(); ++i) {
        const char16_t c = folded.charAt(i);
        if (c >= 0x202A && c <= 0x202E)
            continue;
        const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\f';
        if (space && !blank)
            plain.append(char16_t(' '));
        else if (!space)
            plain.append(c);
        blank = space;
    }
    std::string out;
    return plain.toUTF8String(out);
}

// pdffonts: each font's name, embedded and subset.
struct FontLine
{
    std::string name;
    bool embedded = false;
    bool subset = false;
};

std::vector<FontLine> Fonts(const fs::path &pdf)
{
    std::istringstream listing(RunProcess({"pdffonts", pdf.string()}).Output);
    std::vector<FontLine> fonts;
    const std::regex columns(R"(^(\S+)\s.*\s(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$)");
    std::smatch match;
    for (std::string line; std::getline(listing, line);) {
        if (std::regex_match(line, match, columns))
            fonts.push_back({match[1], match[2] == "yes", match[3] == "yes"});
    }
    return fonts;
}

// Words of a paragraph, without the punctuation that the renderer may set apart.
std::vector<std::string> WordsOf(const std::string &paragraph)
{
    std::vector<std::string> words;
    std::istringstream in(paragraph);
    for (std::string word; in >> word;) {
        for (bool trimmed = true; trimmed && !word.empty();) {
            trimmed = false;
            for (const std::string mark : {".", ",", ":", "(", ")", "،", "।"}) {
                if (word.starts_with(mark)) {
                    word.erase(0, mark.size());
                    trimmed = true;
                }
                if (word.ends_with(mark)) {
                    word.erase(word.size() - mark.size());
                    trimmed = true;
                }
            }
        }
        if (!word.empty())
            words.push_back(word);
    }
    return words;
}

// A word's letters as drawn, in pixels: the first and last dark row of each column that has
// ink, the topmost and lowest row of them all, and the row where most columns start (for
// Devanagari, the headline).
struct Ink
{
    int top = 0;
    int bottom = 0;
    int commonTop = 0;
};

Ink InkOf(const Picture &page, const PdfWord &word)
{
    const double scale = page.dpi / 72;
    Ink ink{page.height, -1, 0};
    std::map<int, int> tops;
    for (int x = int(word.left * scale); x < int(word.right * scale); ++x) {
        for (int y = int(word.top * scale); y < int(word.bottom * scale); ++y) {
            if (page.At(x, y) < 128) {
                ++tops[y];
                ink.top = std::min(ink.top, y);
                break;
            }
        }
        for (int y = int(word.bottom * scale) - 1; y >= int(word.top * scale); --y) {
            if (page.At(x, y) < 128) {
                ink.bottom = std::max(ink.bottom, y);
                break;
            }
        }
    }
    if (!tops.empty())
        ink.commonTop =
            std::max_element(tops.begin(), tops.end(), [](const auto &a, const auto &b) {
                return a.second < b.second;
            })->first;
    return ink;
}

} // namespace

TEST_P(ScriptPdf, EveryScriptPrintsWithItsWordsAndAFontThatCoversIt)
{
    const fs::path pdf = Convert("scripts.azw");
    const std::string text = SearchableText(pdf);
    // Left-to-right paragraphs come back whole; right-to-left ones word by word, since the
    // order of a line's words depends on the reader.
    for (const char *paragraph : {
             "我们的书用每一种文字印刷。",
             "私たちの本はすべての文字で印刷されます。",
             "우리 책은 모든 문자로 인쇄됩니다.",
             "हमारी किताबें हर लिपि में छपती हैं।",
             "पुस्तकालय में हज़ारों किताबें थीं, और हर किताब में एक नई दुनिया छिपी थी। राजा हर "
             "शाम वहाँ जाकर पढ़ता था, जब तक उसकी आँखें थक नहीं जाती थीं।",
             "หนังสือของเราพิมพ์ได้ทุกอักษร",
             "Τα βιβλία μας τυπώνονται σε κάθε γραφή.",
             "Наши книги печатаются любым шрифтом.",
         }) {
        EXPECT_NE(text.find(paragraph), std::string::npos) << paragraph << "\nin\n" << text;
    }
    for (const char *paragraph :
         {"كتبنا تطبع بكل الخطوط، ولا يضيع منها شيء.", "הספרים שלנו מודפסים בכל כתב."}) {
        for (const std::string &word : WordsOf(paragraph))
            EXPECT_NE(text.find(word), std::string::npos) << word << "\nin\n" << text;
    }

    // The PDF names a font for each script, every one of them embedded and cut to the glyphs
    // used; the page numbers' digits are a font of their own, drawn from DejaVu Serif. Chromium
    // draws the glyphs of faces with PostScript outlines (Noto CJK) as Type 3 fonts of its own,
    // which have no name.
    const bool cjkUnnamed = GetParam() == RendererChoice::Chromium;
    const std::vector<FontLine> fonts = Fonts(pdf);
    std::string names;
    int digitFonts = 0;
    for (const FontLine &font : fonts) {
        names += font.name + ' ';
        EXPECT_TRUE(font.embedded) << font.name;
        if (font.name == "[none]")
            ++digitFonts;
        else
            EXPECT_TRUE(font.subset) << font.name;
    }
    if (cjkUnnamed) {
        EXPECT_GE(digitFonts, 1) << names;
    } else {
        EXPECT_EQ(digitFonts, 1) << names;
    }
    for (const char *script : {"CJKsc", "Arabic|DejaVuSans", "Hebrew", "Devanagari", "Thai",
                               "\\+DejaVuSerif ", "\\+DejaVuSans "}) {
        if (cjkUnnamed && std::string_view(script) == "CJKsc")
            continue;
        EXPECT_TRUE(std::regex_search(names, std::regex(script))) << script << " in " << names;
    }

    // The marks that carried the words' text are gone with every file: address.
    const std::string bytes =
        RunProcess({"qpdf", "--qdf", "--object-streams=disable", pdf.string(), "-"}).Output;
    EXPECT_EQ(bytes.find("tarnwick-text"), std::string::npos);
    EXPECT_EQ(bytes.find("file:"), std::string::npos);
}

// Devanagari's faces draw it a size smaller than DejaVu's Latin letters; beside them it is set
// larger, its headline close to the Latin capitals, its lines as far apart as the others.
TEST_P(ScriptPdf, DevanagariBesideLatinTextLooksAsLargeAsIt)
{
    const fs::path pdf = Convert("scripts.azw");
    const PdfFacts facts = ReadPdfFacts(pdf);
    const std::vector<PdfWord> words = facts.WordsOn(1);
    const Picture page = DrawPage(pdf, 1, m_home.Path(), 300);
    int lines = 0;
    // "A font of the book's own: ... किताब ..." in a serif and in a sans-serif face.
    for (const PdfWord &capitalA : words) {
        if (capitalA.text != "A")
            continue;
        const auto devanagari = std::find_if(words.begin(), words.end(), [&](const PdfWord &w) {
            return w.text == "किताब" && std::abs(w.bottom - capitalA.bottom) < 6;
        });
        ASSERT_NE(devanagari, words.end()) << "at " << capitalA.bottom;
        ++lines;
        // Both stand on the capital's baseline.
        const Ink capital = InkOf(page, capitalA);
        const int capitalHeight = capital.bottom - capital.top + 1;
        const int headlineHeight = capital.bottom - InkOf(page, *devanagari).commonTop + 1;
        const double ratio = double(headlineHeight) / capitalHeight;
        const std::string heights = "headline " + std::to_string(headlineHeight) + " px, capital " +
                                    std::to_string(capitalHeight) + " px";
        EXPECT_GT(ratio, 0.92) << heights;
        EXPECT_LT(ratio, 1.06) << heights;
    }
    EXPECT_EQ(lines, 2);

    // The paragraph in Hindi keeps the body's line spacing: its lines are 1.3 times the Latin
    // text's size apart (DejaVu's capitals are 0.73 of its size).
    const auto first = std::find_if(words.begin(), words.end(),
                                    [](const PdfWord &w) { return w.text == "पुस्तकालय"; });
    ASSERT_NE(first, words.end());
    std::vector<double> baselines;
    for (auto word = first; word != words.end() && baselines.size() < 2; ++word)
        if (baselines.empty() || word->bottom > baselines.back() + 3)
            baselines.push_back(word->bottom);
    ASSERT_EQ(baselines.size(), 2U);
    const auto capitalA =
        std::find_if(words.begin(), words.end(), [](const PdfWord &w) { return w.text == "A"; });
    const Ink capital = InkOf(page, *capitalA);
    const double size = (capital.bottom - capital.top + 1) * 72 / page.dpi / 0.729;
    EXPECT_NEAR(baselines[1] - baselines[0], 1.3 * size, 0.1 * size);
}

TEST_P(ScriptPdf, AJapaneseBookPrintsJapaneseFormsSmallAndHorizontally)
{
    const fs::path pdf = Convert("japanese.azw");
    const std::string text = SearchableText(pdf);
    for (const char *paragraph :
         {"直角と骨の字は、日本の字形で印刷されます。", "縦書きの段落は横書きで印刷されます。"})
        EXPECT_NE(text.find(paragraph), std::string::npos) << paragraph << "\nin\n" << text;
    // Copied as it is, the text holds the ideographs, not the radicals drawn the same way.
    EXPECT_NE(
        RunProcess({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"}).Output.find("日本語の見本\n"),
        std::string::npos);
    std::string names;
    for (const FontLine &font : Fonts(pdf))
        names += font.name + ' ';
    // Chromium's Type 3 fonts for Noto CJK have no name to tell the Japanese face by.
    if (GetParam() != RendererChoice::Chromium) {
        EXPECT_TRUE(std::regex_search(names, std::regex(R"(\+NotoSerifCJKjp-Regular )"))) << names;
    }
    EXPECT_FALSE(std::regex_search(names, std::regex("CJK(sc|tc|kr|hk)"))) << names;
    // The fonts hold some twenty glyphs, not the tens of thousands of the whole face.
    EXPECT_LT(fs::file_size(pdf), 60'000u);
}

TEST_P(ScriptPdf, AnArabicBookRunsRightToLeftAndWrapsWithinThePage)
{
    const fs::path pdf = Convert("arabic.azw");
    const std::string text = SearchableText(pdf);
    const std::string story =
        "في قديم الزمان، كان هناك ملك يحب الكتب كثيرا. وكان في قصره مكتبة كبيرة فيها آلاف الكتب "
        "من كل البلاد، وكان يقرأ كل يوم حتى يغلبه النوم. قال الملك لوزيره: لا شيء أجمل من كتاب "
        "جيد، فهو صديق لا يخون. ثم ضحك الوزير وقال: صدقت يا مولاي، ولكن الناس يفضلون الحكايات "
        "والشعر منذ عام 1999 (تقريبا).";
    for (const std::string &word : WordsOf(story))
        EXPECT_NE(text.find(word), std::string::npos) << word << "\nin\n" << text;

    // Every word on the page between the margins, and each line set flush right.
    const PdfFacts facts = ReadPdfFacts(pdf);
    const double width = 210 * 72 / 25.4;
    const double margin = 15 * 72 / 25.4;
    const double side = 30 * 72 / 25.4; // the measure of A4 leaves wider margins at the sides
    std::vector<std::pair<double, double>> lines; // top and right end of each line
    double rightmost = 0;
    for (const PdfWord &word : facts.WordsOn(1)) {
        if (word.bottom > facts.pageHeights[0] - margin)
            continue; // the page number
        EXPECT_GE(word.left, side - 1) << word.text;
        EXPECT_LE(word.right, width - side + 1) << word.text;
        rightmost = std::max(rightmost, word.right);
        if (lines.empty() || word.top > lines.back().first + 6)
            lines.emplace_back(word.top, word.right);
        else
            lines.back().second = std::max(lines.back().second, word.right);
    }
    EXPECT_GE(lines.size(), 6u) << "the story wraps onto lines of its own";
    EXPECT_GT(rightmost, width - side - 10);
    for (const auto &[top, end] : lines)
        EXPECT_NEAR(end, rightmost, 1) << "line at " << top;
}

TEST_P(ScriptPdf, TextReadsBackAsWrittenWithoutStandInsAndWithEmoji)
{
    const fs::path pdf = Convert("searchable.azw");
    // The text exactly as a reader copies it, nothing folded here.
    const std::string text = RunProcess({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"}).Output;
    // 鸟 and 风 are drawn with the glyphs of the radicals U+2EE6 and U+2EDB.
    EXPECT_NE(text.find("春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。"), std::string::npos)
        << text;
    // Lam-alef in each of its forms, as letters in reading order; the line's words come in the
    // reader's order, so each is looked for alone.
    for (const char *word : {"الآن", " لا ", "الأطفال", "إلا", "والإنسان"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " in\n" << text;
    for (const char32_t standIn : {0x2EE6, 0x2EDB, 0xFEFB, 0xFEFC, 0xFEF5, 0xFEF7, 0xFEF9}) {
        std::string utf8;
        icu::UnicodeString(UChar32(standIn)).toUTF8String(utf8);
        EXPECT_EQ(text.find(utf8), std::string::npos) << std::hex << uint32_t(standIn);
    }
    // The emoji is in the text, and drawn: from Symbola, embedded like every other font.
    EXPECT_NE(text.find("When the alarm 🚨 sounds, leave the building."), std::string::npos) << text;
    const std::vector<FontLine> fonts = Fonts(pdf);
    EXPECT_TRUE(std::ranges::any_of(fonts, [](const FontLine &font) {
        return font.name.ends_with("+Symbola") && font.embedded;
    }));
    // A character that no font has prints as a stand-in and reads back as itself.
    EXPECT_NE(text.find("A face no font has yet: 🫨 and nothing else."), std::string::npos)
        << text;
    const std::string bytes =
        RunProcess({"qpdf", "--qdf", "--object-streams=disable", pdf.string(), "-"}).Output;
    EXPECT_EQ(bytes.find("tarnwick-"), std::string::npos);
}
