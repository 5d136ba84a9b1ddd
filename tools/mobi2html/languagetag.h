#pragma once

#include <string>
#include <string_view>

namespace m2h {

// The book's language as a tag the renderer understands ("ja", "zh-Hant", "en-US"), or empty
// when what the book gives is no language tag. Underscores become hyphens.
std::string languageTag(std::string_view value);

// The language subtag in lower case ("zh" of "zh-Hant-TW").
std::string primaryLanguage(std::string_view tag);

// Whether the tag names a subtag, case aside ("zh-hant-tw" has "Hant" and "TW").
bool hasSubtag(std::string_view tag, std::string_view subtag);

// Whether text in this language runs from right to left.
bool isRightToLeft(std::string_view tag);

} // namespace m2h
