#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace m2h {

// True when a renderer resolving `url` against the output folder stays inside that folder:
// fragments, relative paths that never climb above it, and data: pictures. `url` must already
// be decoded from its HTML or CSS form.
bool isContainedUrl(std::string_view url);

// The bytes a data: address holds, decoded; nothing for other addresses.
std::optional<std::string> dataUrlContent(std::string_view url);

// True for links that would run something or open a local file when followed.
bool isDangerousLink(std::string_view url);

class PictureGuard;

// Whether an address may stay: contained, and the picture it names or holds admitted by
// `pictures` (if given), which may also give the address that picture is written under.
bool keepsAddress(std::string &url, PictureGuard *pictures);

// Keeps only the candidates of a srcset list that keepsAddress() keeps; empty when none is.
std::string filterSrcset(std::string_view srcset, PictureGuard *pictures = nullptr);

} // namespace m2h
