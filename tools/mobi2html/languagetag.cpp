/*
 * Accepts or rejects a book's language value by its shape alone and answers questions about the
 * tag that results. No list of registered languages is consulted, so a well-formed but unknown tag
 * passes. The functions share no state: the ones that read a tag split it at hyphens and compare
 * in lower case, and the text direction is worked out from both the later subtags and the primary
 * language.
 */
#include "languagetag.h"

#include "textcodec.h"

#include <algorithm>
#include <array>

namespace m2h {

namespace {

bool isAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Languages written in the Arabic, Hebrew, Syriac or Thaana script unless a script subtag
// says otherwise.
constexpr std::array<std::string_view, 16> kRightToLeft = {"ar", "arc", "ckb", "dv", "fa", "he",
                                                           "iw", "ji",  "ks",  "ps", "sd", "syr",
                                                           "ug", "ur",  "yi",  "prs"};

} // namespace

std::string languageTag(std::string_view value)
{
    std::string tag(value);
    std::replace(tag.begin(), tag.end(), '_', '-');
    // language[-subtag]..., as BCP 47 spells it: letters first, then letters and digits.
    size_t start = 0;
    for (bool first = true;; first = false) {
        // At the last subtag find gives npos, which the minimum turns into the tag's size. A
        // trailing hyphen therefore leaves an empty last subtag: "en-" is refused as a whole, not
        // trimmed to "en".
        const size_t end = std::min(tag.find('-', start), tag.size());
        const size_t length = end - start;
        if (length == 0 || length > 8 || (first && (length < 2 || length > 3)))
            return {};
        for (size_t i = start; i < end; ++i) {
            if (!isAsciiAlnum(tag[i]) || (first && tag[i] >= '0' && tag[i] <= '9'))
                return {};
        }
        if (end == tag.size())
            return tag;
        start = end + 1;
    }
}

std::string primaryLanguage(std::string_view tag)
{
    return toLower(tag.substr(0, tag.find('-')));
}

bool hasSubtag(std::string_view tag, std::string_view subtag)
{
    size_t start = tag.find('-');
    while (start != std::string_view::npos) {
        const size_t end = tag.find('-', start + 1);
        if (toLower(tag.substr(start + 1, end - start - 1)) == toLower(subtag))
            return true;
        start = end;
    }
    return false;
}

bool isRightToLeft(std::string_view tag)
{
    // An explicit script outranks the language, so these checks come before the list: "az-Arab" is
    // right to left, while "ks-Deva" is not although "ks" is listed.
    if (hasSubtag(tag, "arab") || hasSubtag(tag, "hebr") || hasSubtag(tag, "syrc") ||
        hasSubtag(tag, "thaa"))
        return true;
    if (hasSubtag(tag, "latn") || hasSubtag(tag, "cyrl") || hasSubtag(tag, "deva"))
        return false;
    const std::string language = primaryLanguage(tag);
    return std::find(kRightToLeft.begin(), kRightToLeft.end(), language) != kRightToLeft.end();
}

} // namespace m2h
