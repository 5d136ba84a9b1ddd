#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Pictures larger than this are left as they are: decoding one takes about
// nine bytes a pixel, and a header may claim any size at all. Pictures
// converted at once share the same budget, so that threads side by side
// never hold more than one picture of the largest size would.
inline constexpr size_t kMaxGifPixels = 50'000'000;

// Loads a GIF (its first frame) and saves it as a JPEG at high quality, its
// colour at full resolution. Transparent pixels become white: the picture sits
// on a page.
// False when the picture cannot be read, is larger than kMaxGifPixels, or the
// JPEG cannot be written, and when `stopped` says true before the JPEG is
// whole: it is asked all along the decoding and encoding, so that a stop ends
// the work on even the largest picture within moments, and nothing is written.
bool SaveGifAsJpeg(const std::wstring &gifPath, const std::wstring &jpegPath,
                   const std::function<bool()> &stopped = {});

// The same in memory: the JPEG's bytes, or nothing.
std::optional<std::string> GifToJpeg(std::string_view gif,
                                     const std::function<bool()> &stopped = {});
