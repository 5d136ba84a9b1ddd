#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace m2h {

// A picture made smaller: its file's bytes, and the name's new extension when its kind
// changed.
struct ScaledPicture
{
    std::string data;
    std::string extension; // "jpg" for a GIF, else empty: the kind stays
};

// Decodes a PNG, JPEG, GIF (its first frame) or BMP and writes it again at most pixelCount
// pixels large, in the same proportions, each new pixel the mean of the area of the old
// picture it covers. PNG and BMP stay what
// they are, with their transparency; a JPEG stays a JPEG; a GIF becomes a JPEG over white,
// as the engine's GIF copies are. Nothing when the picture cannot be decoded or is no larger.
std::optional<ScaledPicture> scalePicture(std::string_view data, uint64_t pixelCount);

} // namespace m2h
