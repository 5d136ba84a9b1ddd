// Fonts, language, direction and text marks for every script.

#include "fontfallback.h"
#include "glyphcoverage.h"
#include "htmlwriter.h"
#include "languagetag.h"
#include "scripttext.h"

#include <gtest/gtest.h>

using namespace m2h;

namespace {

struct Case
{
    std::string input;
    std::string expected;
};

// The end of a serif list for a Japanese book: general serif, the font for the book's own
// language, then the other scripts. The order is part of what is tested, since a renderer takes
// the first family that has the character.
constexpr const char *kSerifTailJp = R"("Noto Serif", "Noto Serif CJK JP", "Noto Sans Arabic", )"
                                     R"("Noto Serif Hebrew", "Noto Serif Devanagari", )"
                                     R"("Noto Serif Thai")";

// Words marked in this call are appended to texts, and their numbers go on from what it already
// holds. A test that expects numbers from 0 needs an empty vector.
std::string prepared(std::string_view html, std::vector<std::string> &texts,
                     std::string_view language = "en")
{
    return prepareScripts(html, FontFallback(language), language, texts);
}

} // namespace

TEST(LanguageTag, IsKeptWhenItIsOneAndTellsTheDirection)
{
    // An underscore becomes a hyphen, and letter case is kept. A script part counts for the
    // direction: az-Arab runs right to left and ku-Latn does not. A malformed tag comes back empty
    // instead of being cut to its good part, so no quote or bracket gets into the lang attribute.
    const struct
    {
        const char *given;
        const char *tag;
        bool rightToLeft;
    } cases[] = {
        {"en", "en", false},
        {"en_US", "en-US", false},
        {"ja", "ja", false},
        {"ar", "ar", true},
        {"fa-IR", "fa-IR", true},
        {"HE", "HE", true},
        {"az-Arab", "az-Arab", true},
        {"ku-Latn", "ku-Latn", false},
        {"", "", false},
        {"e", "", false},
        {"12", "", false},
        {"en-", "", false},
        {"en\"><script>", "", false},
        {"toolonglanguage", "", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(languageTag(c.given), c.tag) << c.given;
        // The direction is asked of the cleaned tag, so a refused one counts as left to right.
        EXPECT_EQ(isRightToLeft(languageTag(c.given)), c.rightToLeft) << c.given;
    }
}

TEST(FontFallback, EveryFamilyListEndsInFontsForEveryScript)
{
    const FontFallback japanese("ja");
    const FontFallback arabic("ar-EG");
    const FontFallback taiwanese("zh-Hant-TW");
    const std::string jpTail = kSerifTailJp;
    // Families the book names stay in front, DejaVu comes just before the generic keyword, and
    // !important stays last. A font the book already names is not added again, as the case with
    // Noto Serif CJK JP shows. inherit and var() are not lists that could be extended, and
    // monospace on its own is left alone too.
    const struct
    {
        const FontFallback &fonts;
        const char *value;
        std::string expected;
    } cases[] = {
        // DejaVu stands for the generic family; the rest comes after it.
        {japanese, "serif", R"("DejaVu Serif", serif, )" + jpTail},
        {japanese, R"("Book Face", Georgia, serif !important)",
         R"("Book Face", Georgia, "DejaVu Serif", serif, )" + jpTail + " !important"},
        {japanese, "Georgia", R"(Georgia, "DejaVu Serif", )" + jpTail},
        // The book's script goes before the generic family, which the renderer always has.
        {arabic, R"("Amiri", serif)",
         R"("Amiri", "Noto Sans Arabic", "DejaVu Serif", serif, "Noto Serif", )"
         R"("Noto Serif CJK SC", "Noto Serif Hebrew", "Noto Serif Devanagari", "Noto Serif Thai")"},
        {taiwanese, "Arial, Helvetica, sans-serif",
         R"(Arial, Helvetica, "DejaVu Sans", sans-serif, "Noto Sans", "Noto Sans CJK TC", )"
         R"("Noto Sans Arabic", "Noto Sans Hebrew", "Noto Sans Devanagari", "Noto Sans Thai")"},
        {japanese, "\"Courier New\", monospace",
         R"("Courier New", "DejaVu Sans Mono", monospace, "Noto Sans Mono", )"
         R"("Noto Sans Mono CJK JP", "Noto Sans Arabic", "Noto Sans Hebrew", )"
         R"("Noto Sans Devanagari", "Noto Sans Thai")"},
        {japanese, "monospace", "monospace"},
        {japanese, "inherit", "inherit"},
        {japanese, "var(--face)", "var(--face)"},
        {japanese, R"("Noto Serif CJK JP", serif)",
         R"("Noto Serif CJK JP", "DejaVu Serif", serif, "Noto Serif", "Noto Sans Arabic", )"
         R"("Noto Serif Hebrew", "Noto Serif Devanagari", "Noto Serif Thai")"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.fonts.extendFamilies(c.value), c.expected) << c.value;

    EXPECT_EQ(japanese.bodyFamilies(), R"("DejaVu Serif", serif, )" + jpTail);
    EXPECT_TRUE(arabic.bodyFamilies().starts_with(
        R"("Noto Sans Arabic", "DejaVu Serif", serif, "Noto Serif")"));
}

TEST(FontFallback, ExtendsTheFamiliesOfFontShorthandsAndStyleSheets)
{
    const FontFallback fonts("ja");
    const std::string tail = R"("DejaVu Serif", )" + std::string(kSerifTailJp);
    // The families begin after the size, so the size has to be found first. In '0/0 a' both size
    // and line height are 0; in '700 Georgia' the number is a weight, and the value comes back
    // unchanged. caption and inherit stand for a whole font and hold no list.
    const Case shorthands[] = {
        {"italic bold 12px/1.5 Georgia, serif",
         R"(italic bold 12px/1.5 Georgia, "DejaVu Serif", serif, )" + std::string(kSerifTailJp)},
        {"small-caps 700 2em / 1.2 \"A B\"", "small-caps 700 2em / 1.2 \"A B\", " + tail},
        {"x-large serif", R"(x-large "DejaVu Serif", serif, )" + std::string(kSerifTailJp)},
        {"0/0 a", "0/0 a, " + tail},
        {"caption", "caption"},
        {"inherit", "inherit"},
        {"700 Georgia", "700 Georgia"}, // no size: no valid shorthand
    };
    for (const auto &c : shorthands)
        EXPECT_EQ(fonts.extendFont(c.input), c.expected) << c.input;

    // Faces keep their names; rules at any depth get the list; other declarations stay.
    const std::string sheet =
        "@font-face { font-family: \"Book\"; src: url(\"resource00001.ttf\") }\n"
        "p { color: red; font-family: Book } @media screen { h1 { FONT: bold 2em serif; } }\n"
        "@page { margin: 1em }";
    // false is for a whole style sheet, true for the bare declarations of a style attribute. The
    // name in a font-face rule is the one other rules refer to, and a list there would break that
    // tie. Property names match in capitals too.
    EXPECT_EQ(fonts.extendCss(sheet, false),
              "@font-face { font-family: \"Book\"; src: url(\"resource00001.ttf\") }\n"
              "p { color: red; font-family: Book, " +
                  tail + R"( } @media screen { h1 { FONT: bold 2em "DejaVu Serif", serif, )" +
                  kSerifTailJp + "; } }\n@page { margin: 1em }");
    // The semicolon inside the quotes belongs to the family's name and must not end the
    // declaration.
    EXPECT_EQ(fonts.extendCss("color: red; font-family: \"A;B\"", true),
              "color: red; font-family: \"A;B\", " + tail);
}

TEST(ScriptText, MarksWordsWhoseGlyphsDoNotReadBackAndNothingElse)
{
    std::vector<std::string> texts;
    // Words as they may be broken, decoded; marks number on across calls.
    EXPECT_EQ(prepared("<p>Hindi: हमारी कि&#x924;ाबें।</p>", texts),
              "<p>Hindi: <a class=\"tarnwick-text tarnwick-larger\" href=\"tarnwick-text:0\">"
              "हमारी</a> <a class=\"tarnwick-text tarnwick-larger\" href=\"tarnwick-text:1\">"
              "कि&#x924;ाबें।</a></p>");
    // The vector still holds two words, so the numbers start at 2. The mark goes inside the b
    // element, which keeps the tags properly nested.
    EXPECT_EQ(prepared("<p>থী <b>और</b></p>", texts),
              "<p><a class=\"tarnwick-text tarnwick-larger\" href=\"tarnwick-text:2\">থী</a> "
              "<b><a class=\"tarnwick-text tarnwick-larger\" href=\"tarnwick-text:3\">और</a>"
              "</b></p>");
    // The number in each address is an index into this list. The list holds decoded words, while
    // the markup keeps its character reference as written.
    EXPECT_EQ(texts, (std::vector<std::string>{"हमारी", "किताबें।", "থী", "और"}));

    // Thai has no spaces; its words are where a line may break. It prints at the text's size.
    texts.clear();
    const std::string thai = prepared("<p>หนังสือของเราพิมพ์ได้ทุกอักษร</p>", texts, "th");
    // A lower bound, because the test leaves open where the breaks fall. The pieces joined below
    // must give the text back with nothing lost or doubled.
    ASSERT_GE(texts.size(), 3u) << thai;
    EXPECT_EQ(thai.find("tarnwick-larger"), std::string::npos) << thai;
    std::string joined;
    for (const auto &word : texts)
        joined += word;
    EXPECT_EQ(joined, "หนังสือของเราพิมพ์ได้ทุกอักษร");

    // Links, SVG and style text stay as they are; so does text in other scripts.
    texts.clear();
    // A mark is itself an a element, and HTML allows no link inside another, so words in a link
    // get none.
    const std::string kept = "<a href=\"#x\">हमारी</a><svg><text>हमारी</text></svg>"
                             "<p>Latin, 中文, Ελληνικά &amp; кириллица</p>";
    EXPECT_EQ(prepared(kept, texts), kept);
    EXPECT_TRUE(texts.empty());
    // Right-to-left text in a link is still readied.
    EXPECT_EQ(prepared("<a href=\"#x\">كتاب، جديد</a>", texts),
              "<a href=\"#x\">كتاب<tarnwick-run>،</tarnwick-run> <wbr>جديد</a>");
}

TEST(ScriptText, CharactersBeyondU0FFFFAndOnesNoFontDrawsAreMarked)
{
    // The expected marks depend on the fonts installed, so these two conditions stop the test
    // before it can fail over the markup.
    ASSERT_TRUE(someFontDraws(U'\U0001F6A8')) << "Symbola (fonts-symbola) is missing";
    ASSERT_FALSE(someFontDraws(U'\U0001FAE8')) << "a font here draws U+1FAE8";
    std::vector<std::string> texts;
    // Each emoji gets a mark (a line may break on either side of one); one that no font draws
    // prints a stand-in, in a mark of its own kind. A variation selector, which no font need
    // have, is nothing to mark.
    EXPECT_EQ(prepared("<p>Alarm 🚨 now, faces &#x1FAE8;&#x1FAE8;x, \u2764\uFE0F ok</p>", texts),
              "<p>Alarm <a class=\"tarnwick-text\" href=\"tarnwick-text:0\">🚨</a> now, faces "
              "<a class=\"tarnwick-text\" href=\"tarnwick-standin:1\">\uFFFD</a>"
              "<a class=\"tarnwick-text\" href=\"tarnwick-standin:2\">\uFFFD</a>x, "
              "\u2764\uFE0F ok</p>");
    // The page shows U+FFFD for the face no font draws, but the list keeps the real character.
    // Both kinds of mark share one count, 0 for the first and then 1 and 2.
    EXPECT_EQ(texts, (std::vector<std::string>{"🚨", "🫨", "🫨"}));
}

TEST(ScriptText, RightToLeftTextBreaksAtSpacesAndKeepsOtherCharactersApart)
{
    std::vector<std::string> texts;
    // A wbr before each word after the first tells where the line may break. Characters that are
    // not right-to-left letters are wrapped as a run of their own: the comma, the year, and the
    // bracketed letters together with their full stop.
    EXPECT_EQ(
        prepared("<p>كتبنا تطبع، منذ عام 1999 (abc).</p>", texts),
        "<p>كتبنا <wbr>تطبع<tarnwick-run>،</tarnwick-run> <wbr>منذ <wbr>عام "
        "<wbr><tarnwick-run>1999</tarnwick-run> <wbr><tarnwick-run>(abc).</tarnwick-run></p>");
    // Points and joiners stay with their letters.
    EXPECT_EQ(prepared("<p>كُتُبٌ&zwnj;ها ספר.</p>", texts),
              "<p>كُتُبٌ&zwnj;ها <wbr>ספר<tarnwick-run>.</tarnwick-run></p>");
    // A Hindi word among Arabic ones is marked rather than set apart.
    EXPECT_EQ(prepared("<p>كتاب किताब!</p>", texts),
              "<p>كتاب <wbr><a class=\"tarnwick-text tarnwick-larger\" "
              "href=\"tarnwick-text:0\">किताब!</a></p>");
    // One entry after three calls: runs and breaks take no number, and the exclamation mark
    // belongs to the marked word.
    EXPECT_EQ(texts, (std::vector<std::string>{"किताब!"}));
}

TEST(ScriptText, FontListsInTheBodyGetTheFallback)
{
    std::vector<std::string> texts;
    const std::string html = prepared(
        "<p style=\"font-family: Georgia; color: red\"><font face=\"Palatino\">x</font></p>"
        "<style>p { font: 12px Book }</style>",
        texts, "ja");
    // Quotes added inside an attribute are written as character references, or they would end its
    // value. In the style element they stay plain, since references are not decoded there.
    EXPECT_NE(html.find("<p style=\"font-family: Georgia, &quot;DejaVu Serif&quot;, "
                        "&quot;Noto Serif&quot;, &quot;Noto Serif CJK JP&quot;"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<font face=\"Palatino, &quot;DejaVu Serif&quot;"), std::string::npos);
    EXPECT_NE(html.find("p { font: 12px Book, \"DejaVu Serif\""), std::string::npos);
}

TEST(HtmlWriter, TheDocumentCarriesTheBooksLanguageAndDirection)
{
    Book book;
    book.parts = {"<html><body><p>Text</p></body></html>",
                  "<html xml:lang=\"he\" dir=\"RTL\"><body><p>Text</p></body></html>",
                  "<html dir=\"rtl\"><body dir=\"ltr\" class=\"c\"><p>Text</p></body></html>"};
    const struct
    {
        const char *language;
        const char *start;
    } cases[] = {
        {"ja", "<!DOCTYPE html>\n<html lang=\"ja\">\n"},
        {"ar", "<!DOCTYPE html>\n<html lang=\"ar\" dir=\"rtl\">\n"},
        {"fa_IR", "<!DOCTYPE html>\n<html lang=\"fa-IR\" dir=\"rtl\">\n"},
        {"", "<!DOCTYPE html>\n<html>\n"},
        {"en\" onload=\"x", "<!DOCTYPE html>\n<html>\n"},
    };
    for (const auto &c : cases) {
        book.language = c.language;
        const BookDocument document = buildDocument(book);
        EXPECT_TRUE(document.html.starts_with(c.start)) << c.language;
        // The notes keep the language as it was given, even where the tag was refused and left out
        // of the document.
        EXPECT_EQ(document.notes.language, c.language);
    }
    // A part's own language and direction stay with it; its <body> has the last word.
    const std::string html = buildDocument(book).html;
    EXPECT_NE(html.find("<div lang=\"he\" dir=\"rtl\"><p>Text"), std::string::npos) << html;
    // Both directions are written, the one from body first. An HTML parser keeps the first of two
    // attributes with the same name, so ltr holds.
    EXPECT_NE(html.find("<div dir=\"ltr\" class=\"c\" dir=\"rtl\"><p>Text"), std::string::npos);
}
