#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace m2h {

// What a selector can say about one element: its tag, classes and id.
struct ElementFacts
{
    std::string tag;
    std::vector<std::string> classes;
    std::string id;
};

// A selector of the common kinds: compounds of tag, classes and id, joined by descendant or
// child combinators. Anything else (pseudo-classes, attributes, sibling combinators) makes a
// selector that matches nothing.
class CssSelector
{
public:
    explicit CssSelector(std::string_view text);

    bool valid() const { return m_valid; }
    int specificity() const { return m_specificity; }
    // `ancestors` runs from the root down to the element's parent.
    bool matches(const ElementFacts &element,
                 const std::vector<const ElementFacts *> &ancestors) const;

private:
    struct Compound
    {
        std::string tag; // empty for any
        std::vector<std::string> classes;
        std::string id;
        char combinator = ' '; // how it joins the compound before it
    };

    bool matchesCompound(const Compound &compound, const ElementFacts &element) const;
    bool matchesFrom(size_t compound, const std::vector<const ElementFacts *> &ancestors,
                     size_t below) const;

    std::vector<Compound> m_compounds;
    int m_specificity = 0;
    bool m_valid = true;
};

// One font-size declaration of a style sheet, with what decides it in the cascade.
struct FontSizeRule
{
    CssSelector selector;
    std::string value;
    bool important = false;
    size_t order = 0; // position among all rules of the book
};

// The font-size declarations (font-size and the size in the font shorthand) of a style sheet
// in the form sanitizeCss writes. Rules inside @media apply when the renderer's screen media
// would take them; other at-rules are skipped. `order` counts on across sheets.
std::vector<FontSizeRule> parseFontSizeRules(std::string_view css, size_t &order);

// The font size given in a declaration list (a style attribute): value and importance.
std::optional<std::pair<std::string, bool>> fontSizeDeclaration(std::string_view declarations);

// A font size in CSS pixels from its CSS value, or nothing when the value is not understood.
// `root` is the size that rem refers to.
std::optional<double> resolveFontSize(std::string_view value, double parent, double root);

// The pixel size of <font size="...">, from the renderer's table for a 16 px default.
std::optional<double> legacyFontSize(std::string_view attribute);

} // namespace m2h
