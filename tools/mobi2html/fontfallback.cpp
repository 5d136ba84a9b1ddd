/*
 * Extends the font families named in CSS, so that characters the book's own fonts lack still find
 * a suitable face. The constructor turns the language tag into two lists for each kind of face:
 * m_lead, placed before the first generic family, and m_tail, placed at the end. extendCss hands
 * font-family values to extendFamilies and font shorthands to extendFont, which finds where the
 * family list starts and passes that part to extendFamilies as well. The lists are put together in
 * joined, which bodyFamilies also uses. Values that cannot be read with certainty come back
 * unchanged.
 */
#include "fontfallback.h"

#include "cssdeclarations.h"
#include "languagetag.h"
#include "textcodec.h"

#include <algorithm>

namespace m2h {

namespace {

// The faces for one script. There is no monospaced one, so monospaced text takes `sans`. The views
// point at string literals and stay valid for the whole run.
struct ScriptFonts
{
    std::string_view serif;
    std::string_view sans;
};

// Noto Naskh Arabic draws many letter pairs as one glyph that the PDF's text cannot give back.
constexpr ScriptFonts kArabic = {"Noto Sans Arabic", "Noto Sans Arabic"};
// These scripts have names of their own because the constructor adds them to the tail for every
// language, besides their use in the table below.
constexpr ScriptFonts kHebrew = {"Noto Serif Hebrew", "Noto Sans Hebrew"};
constexpr ScriptFonts kDevanagari = {"Noto Serif Devanagari", "Noto Sans Devanagari"};
constexpr ScriptFonts kThai = {"Noto Serif Thai", "Noto Sans Thai"};

// One row of the table that scriptOf searches from the top by primary language, in lower case.
struct LanguageScript
{
    std::string_view language;
    ScriptFonts fonts;
};

// The script a language is written in, where the renderer needs to be told its font.
constexpr std::array<LanguageScript, 40> kLanguageScripts = {{
    {"ar", kArabic},
    {"fa", kArabic},
    {"prs", kArabic},
    {"ur", kArabic},
    {"ps", kArabic},
    {"sd", kArabic},
    {"ug", kArabic},
    {"ckb", kArabic},
    {"ks", kArabic},
    {"he", kHebrew},
    {"iw", kHebrew},
    {"yi", kHebrew},
    {"ji", kHebrew},
    {"hi", kDevanagari},
    {"mr", kDevanagari},
    {"ne", kDevanagari},
    {"sa", kDevanagari},
    {"kok", kDevanagari},
    {"mai", kDevanagari},
    {"bho", kDevanagari},
    {"new", kDevanagari},
    {"bn", {"Noto Serif Bengali", "Noto Sans Bengali"}},
    {"as", {"Noto Serif Bengali", "Noto Sans Bengali"}},
    {"ta", {"Noto Serif Tamil", "Noto Sans Tamil"}},
    {"te", {"Noto Serif Telugu", "Noto Sans Telugu"}},
    {"kn", {"Noto Serif Kannada", "Noto Sans Kannada"}},
    {"ml", {"Noto Serif Malayalam", "Noto Sans Malayalam"}},
    {"gu", {"Noto Serif Gujarati", "Noto Sans Gujarati"}},
    {"pa", {"Noto Serif Gurmukhi", "Noto Sans Gurmukhi"}},
    {"or", {"Noto Sans Oriya", "Noto Sans Oriya"}},
    {"si", {"Noto Serif Sinhala", "Noto Sans Sinhala"}},
    {"th", kThai},
    {"lo", {"Noto Serif Lao", "Noto Sans Lao"}},
    {"km", {"Noto Serif Khmer", "Noto Sans Khmer"}},
    {"my", {"Noto Serif Myanmar", "Noto Sans Myanmar"}},
    {"bo", {"Noto Serif Tibetan", "Noto Serif Tibetan"}},
    {"dz", {"Noto Serif Tibetan", "Noto Serif Tibetan"}},
    {"hy", {"Noto Serif Armenian", "Noto Sans Armenian"}},
    {"ka", {"Noto Serif Georgian", "Noto Sans Georgian"}},
    {"am", {"Noto Serif Ethiopic", "Noto Sans Ethiopic"}},
}};

// Names that count as generic only when unquoted. The first of them in a list marks where the lead
// families go in and decides the kind of face.
constexpr std::array<std::string_view, 11> kGenericFamilies = {
    "serif",    "sans-serif",    "monospace",    "cursive",      "fantasy",           "system-ui",
    "ui-serif", "ui-sans-serif", "ui-monospace", "-webkit-body", "-webkit-pictograph"};

// Sizes the font shorthand can give as words; isFontSize compares them in lower case.
constexpr std::array<std::string_view, 10> kFontSizeKeywords = {
    "xx-small", "x-small",  "small",     "medium",  "large",
    "x-large",  "xx-large", "xxx-large", "smaller", "larger"};

// The fonts to put first for a language tag, or null when it needs none, as for "en". Script
// subtags are asked before the language, so "pa-Arab" gets the Arabic font and not the Gurmukhi
// one that "pa" alone would give.
const ScriptFonts *scriptOf(std::string_view tag)
{
    if (hasSubtag(tag, "arab"))
        return &kArabic;
    if (hasSubtag(tag, "deva"))
        return &kDevanagari;
    if (hasSubtag(tag, "hebr"))
        return &kHebrew;
    const std::string language = primaryLanguage(tag);
    // The entry must be taken by reference: the address returned has to point into the table, not
    // at a copy that ends with the loop.
    for (const auto &entry : kLanguageScripts) {
        if (entry.language == language)
            return &entry.fonts;
    }
    return nullptr;
}

// The regional forms of the shared ideographs: "JP", "KR", "SC", "TC" or "HK".
std::string_view ideographForms(std::string_view tag)
{
    const std::string language = primaryLanguage(tag);
    if (language == "ja")
        return "JP";
    if (language == "ko")
        return "KR";
    if (language == "zh" || language == "yue") {
        // Hong Kong and Macau are tested before "hant", so "zh-Hant-HK" gives "HK" and not "TC".
        // Plain "zh", like any language not named here, falls through to "SC".
        if (hasSubtag(tag, "hk") || hasSubtag(tag, "mo"))
            return "HK";
        if (hasSubtag(tag, "hant") || hasSubtag(tag, "tw") || language == "yue")
            return "TC";
    }
    return "SC";
}

// A family name as written, without quotes and in lower case, for comparing.
std::string familyKey(std::string_view item)
{
    // The last character is taken for the closing quote without a look at it.
    if (item.size() >= 2 && (item.front() == '"' || item.front() == '\''))
        item = item.substr(1, item.size() - 2);
    return toLower(item);
}

// A quoted "serif" is the name of an actual family, not the generic one, so the quotes are checked
// on the item itself; its key has already lost them.
bool isGeneric(std::string_view item)
{
    const std::string key = familyKey(item);
    return !item.empty() && item.front() != '"' && item.front() != '\'' &&
           std::find(kGenericFamilies.begin(), kGenericFamilies.end(), key) !=
               kGenericFamilies.end();
}

// Takes an optional sign and an optional leading point before the first digit, so "+1.5em" and
// ".8em" pass and "-" alone does not.
bool isNumberStart(std::string_view token)
{
    size_t i = token.starts_with('+') || token.starts_with('-') ? 1 : 0;
    if (i < token.size() && token[i] == '.')
        ++i;
    return i < token.size() && token[i] >= '0' && token[i] <= '9';
}

// Whether a token of the font shorthand is its size (perhaps with "/line-height").
bool isFontSize(std::string_view token)
{
    const std::string_view size = token.substr(0, token.find('/'));
    if (std::find(kFontSizeKeywords.begin(), kFontSizeKeywords.end(), toLower(size)) !=
        kFontSizeKeywords.end())
        return true;
    if (!isNumberStart(size))
        return false;
    // A bare number is a weight; only 0 is also a size.
    const size_t unit = size.find_first_not_of("+-.0123456789");
    // "12px" has a character outside the number and is a size. "700" has none, and its 7 is not
    // among the zeros, so it is a weight; "0" and "0.0" pass as sizes.
    return unit != std::string_view::npos ||
           size.find_first_not_of("+-.0") == std::string_view::npos;
}

// Splits off a trailing "!important".
std::pair<std::string_view, std::string_view> splitImportant(std::string_view value)
{
    // The last '!' is the one that counts, and only if "important" follows in any case. "Arial !
    // important" gives "Arial" and "! important"; a '!' inside a quoted name leaves the value
    // whole with an empty second part.
    const size_t bang = value.rfind('!');
    if (bang == std::string_view::npos)
        return {value, {}};
    std::string_view rest = value.substr(bang + 1);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    if (toLower(rest) != "important")
        return {value, {}};
    std::string_view head = value.substr(0, bang);
    while (!head.empty() && (head.back() == ' ' || head.back() == '\t'))
        head.remove_suffix(1);
    return {head, value.substr(bang)};
}

} // namespace

// Fills both lists for each kind from the tag. A renderer tries families in order for each
// character, so the order here decides which face draws a letter that several of them have.
FontFallback::FontFallback(std::string_view languageTag)
{
    const std::string forms(ideographForms(languageTag));
    // The tail covers passages in other scripts, whatever the book's language: Latin first, then
    // the ideographs in their regional form, then four more scripts.
    m_tail[Serif] = {"Noto Serif",
                     "Noto Serif CJK " + forms,
                     std::string(kArabic.serif),
                     std::string(kHebrew.serif),
                     std::string(kDevanagari.serif),
                     std::string(kThai.serif)};
    m_tail[Sans] = {"Noto Sans",
                    "Noto Sans CJK " + forms,
                    std::string(kArabic.sans),
                    std::string(kHebrew.sans),
                    std::string(kDevanagari.sans),
                    std::string(kThai.sans)};
    m_tail[Mono] = {
        "Noto Sans Mono",          "Noto Sans Mono CJK " + forms, std::string(kArabic.sans),
        std::string(kHebrew.sans), std::string(kDevanagari.sans), std::string(kThai.sans)};
    // The script's font goes in ahead of the DejaVu face added below, so it wins for letters that
    // both contain.
    if (const ScriptFonts *script = scriptOf(languageTag)) {
        m_lead[Serif] = {std::string(script->serif)};
        m_lead[Sans] = m_lead[Mono] = {std::string(script->sans)};
    }
    // The generic families stand for the faces the reading size was set for, whichever
    // fontconfig prefers: Noto's are taller for the same size and would set fewer lines.
    m_lead[Serif].push_back("DejaVu Serif");
    m_lead[Sans].push_back("DejaVu Sans");
    m_lead[Mono].push_back("DejaVu Sans Mono");
}

// For "hi" this gives "Noto Serif Devanagari", "DejaVu Serif", serif, "Noto Serif", "Noto Serif
// CJK SC", "Noto Sans Arabic", "Noto Serif Hebrew", "Noto Serif Thai". The Devanagari font of the
// tail is left out, as the lead already named it.
std::string FontFallback::bodyFamilies() const
{
    return joined({"serif"}, Serif);
}

// Order of the result: the items before the first generic family, the lead, the generic family and
// what follows it, the tail. The lead has to precede the generic family, which would otherwise
// supply the face first.
std::string FontFallback::joined(std::vector<std::string_view> items, Kind kind) const
{
    std::vector<std::string> named; // families in the list so far, for leaving out repeats
    // All given items are entered before any of ours, so a family the book names, even after the
    // generic one, keeps its own place.
    for (const auto item : items)
        named.push_back(familyKey(item));
    std::string out;
    const auto add = [&out](std::string_view item) {
        if (!out.empty())
            out += ", ";
        out += item;
    };
    const auto addOurs = [&](const std::vector<std::string> &families) {
        for (const auto &family : families) {
            const std::string key = toLower(family);
            if (std::find(named.begin(), named.end(), key) == named.end()) {
                named.push_back(key);
                add('"' + family + '"');
            }
        }
    };
    // Without a generic family this is the end of the list: all items come first, then lead and
    // tail, and no generic family is added.
    const auto generic = std::find_if(items.begin(), items.end(), isGeneric);
    for (auto it = items.begin(); it != generic; ++it)
        add(*it);
    addOurs(m_lead[kind]);
    for (auto it = generic; it != items.end(); ++it)
        add(*it);
    addOurs(m_tail[kind]);
    return out;
}

// Extends a font-family value. "Arial, sans-serif" keeps Arial first, gets the sans lead before
// sans-serif and the sans tail after it.
std::string FontFallback::extendFamilies(std::string_view value) const
{
    const auto [families, important] = splitImportant(value);
    const std::vector<std::string_view> items = splitCssList(families);
    for (const auto item : items) {
        // Keywords and functions stand for lists we cannot see.
        if (item.empty() || item.find('(') != std::string_view::npos)
            return std::string(value);
    }
    // A keyword such as "inherit" must be the whole value; with families beside it the declaration
    // would be invalid and dropped.
    const std::string first = familyKey(items.front());
    if (items.size() == 1 && !isGeneric(items.front()) &&
        (first == "inherit" || first == "initial" || first == "unset" || first == "revert"))
        return std::string(value);
    // Browsers commonly set a lone monospace at a smaller default size, which a longer list would
    // lose. "ui-monospace" alone is still extended.
    if (items.size() == 1 && isGeneric(items.front()) && first == "monospace")
        return std::string(value);

    // The first generic family decides the kind. Serif also serves lists without one and those led
    // by "cursive" or "fantasy".
    Kind kind = Serif;
    const auto generic = std::find_if(items.begin(), items.end(), isGeneric);
    if (generic != items.end()) {
        const std::string key = familyKey(*generic);
        if (key == "sans-serif" || key == "ui-sans-serif" || key == "system-ui")
            kind = Sans;
        else if (key == "monospace" || key == "ui-monospace")
            kind = Mono;
    }
    std::string out = joined(items, kind);
    // The importance was split off above because it has to stand after the last family.
    if (!important.empty())
        out += ' ' + std::string(important);
    return out;
}

std::string FontFallback::extendFont(std::string_view value) const
{
    // Style, variant, weight and stretch, then the size, an optional "/line-height" and the
    // family list. System fonts and keywords have no size and no list.
    enum { BeforeSize, LineHeight, AfterSize } state = BeforeSize;
    size_t pos = 0;
    while (true) {
        pos = value.find_first_not_of(" \t", pos);
        // The words ran out before a family list, as with "caption" or "inherit".
        if (pos == std::string_view::npos)
            return std::string(value);
        const bool quoted = value[pos] == '"' || value[pos] == '\'';
        // A quoted name can only start the family list, which must come after the size.
        if (quoted && state != AfterSize)
            return std::string(value);
        if (quoted)
            break;
        const size_t end = std::min(value.find_first_of(" \t", pos), value.size());
        const std::string_view token = value.substr(pos, end - pos);
        if (state == BeforeSize) {
            // A function may contain spaces, so its words cannot be told apart here.
            if (token.find('(') != std::string_view::npos)
                return std::string(value);
            // "12px/" leaves the line height to the next word; "12px/1.5" already contains it.
            if (isFontSize(token))
                state = token.ends_with('/') ? LineHeight : AfterSize;
        } else if (state == LineHeight) {
            state = AfterSize;
        } else if (token == "/") {
            // A '/' standing alone, as in "12px / 1.5 Georgia", makes the next word the line
            // height. A word like "/1.5" is the line height itself and leaves the state as it is.
            state = LineHeight;
        } else if (!token.starts_with('/')) {
            break;
        }
        pos = end;
    }
    // All before the families is copied as written. A trailing "!important" goes along with them
    // and is handled there.
    return std::string(value.substr(0, pos)) + extendFamilies(value.substr(pos));
}

std::string FontFallback::extendCss(std::string_view css, bool declarationList) const
{
    return rewriteDeclarations(
        css, declarationList,
        [this](std::string_view property, std::string_view value) -> std::optional<std::string> {
            if (property == "font-family")
                return extendFamilies(value);
            if (property == "font")
                return extendFont(value);
            // Other properties get no new value from here.
            return std::nullopt;
        });
}

} // namespace m2h
