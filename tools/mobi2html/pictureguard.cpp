#include "pictureguard.h"

#include "picturelimits.h"

#include <optional>
#include <utility>

namespace m2h {

namespace {

uint32_t byteAt(std::string_view data, size_t at)
{
    return static_cast<unsigned char>(data[at]);
}

uint32_t bigEndian(std::string_view data, size_t at, size_t bytes)
{
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
        value = value << 8 | byteAt(data, at + i);
    return value;
}

uint32_t littleEndian(std::string_view data, size_t at, size_t bytes)
{
    uint32_t value = 0;
    for (size_t i = bytes; i-- > 0;)
        value = value << 8 | byteAt(data, at + i);
    return value;
}

// The first frame's size as a JPEG's start-of-frame marker gives it.
std::optional<std::pair<uint32_t, uint32_t>> jpegSize(std::string_view data)
{
    size_t at = 2;
    while (at + 9 <= data.size() && byteAt(data, at) == 0xFF) {
        const uint32_t marker = byteAt(data, at + 1);
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame)
            return std::pair(bigEndian(data, at + 7, 2), bigEndian(data, at + 5, 2));
        at += 2 + bigEndian(data, at + 2, 2);
    }
    return std::nullopt;
}

// The size a picture's header claims, for the kinds the renderer shows; nothing for other
// files. Only the header is read: the claim is what a decoder would allocate for.
std::optional<std::pair<uint32_t, uint32_t>> claimedSize(std::string_view data)
{
    if (data.size() >= 24 && data.starts_with("\x89PNG\r\n\x1a\n"))
        return std::pair(bigEndian(data, 16, 4), bigEndian(data, 20, 4));
    if (data.size() >= 10 && (data.starts_with("GIF87a") || data.starts_with("GIF89a")))
        return std::pair(littleEndian(data, 6, 2), littleEndian(data, 8, 2));
    if (data.size() >= 4 && data.starts_with("\xFF\xD8"))
        return jpegSize(data);
    if (data.size() >= 26 && data.starts_with("BM")) {
        // The height is negative for pictures stored top-down.
        const auto height = static_cast<int32_t>(littleEndian(data, 22, 4));
        return std::pair(littleEndian(data, 18, 4),
                         uint32_t(height < 0 ? -int64_t(height) : int64_t(height)));
    }
    return std::nullopt;
}

} // namespace

bool PictureGuard::admit(std::string_view data)
{
    const auto size = claimedSize(data);
    if (!size)
        return true;
    const uint64_t pixels = uint64_t(size->first) * uint64_t(size->second);
    if (pixels > picturelimits::kMaxPicturePixels ||
        m_spent + pixels > picturelimits::kBookPicturePixels)
        return false;
    m_spent += pixels;
    return true;
}

} // namespace m2h
