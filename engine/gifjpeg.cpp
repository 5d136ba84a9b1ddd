#include "gifjpeg.h"

#include "platform.h"

#include <climits>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The one home of stb's code in the program. Only the GIF reader is built, and
// nothing of stb touches files: the engine reads and writes them itself, since
// its paths are wide.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// GIFs are mostly line art, text and diagrams. Above 90 the encoder stores
// colour at full resolution rather than at half (4:4:4, not 4:2:0), so thin
// coloured lines keep their colour and letters get no coloured fringes.
constexpr int kJpegQuality = 92;

struct StbFree
{
    void operator()(stbi_uc *pixels) const { stbi_image_free(pixels); }
};

void AppendToString(void *context, void *data, int size)
{
    static_cast<std::string *>(context)->append(static_cast<const char *>(data),
                                                static_cast<size_t>(size));
}

// The page under a picture is white, so that is what shows through.
unsigned char OverWhite(unsigned char colour, unsigned char alpha)
{
    return static_cast<unsigned char>((colour * alpha + 255 * (255 - alpha) + 127) / 255);
}

// A share of kMaxGifPixels, held while a picture is decoded and encoded. A
// picture waits until its share is free; one picture alone always gets it.
class PixelShare
{
public:
    explicit PixelShare(size_t pixels) : m_pixels(pixels)
    {
        std::unique_lock guard(s_lock);
        s_returned.wait(guard, [&] { return s_taken == 0 || s_taken + pixels <= kMaxGifPixels; });
        s_taken += pixels;
    }
    ~PixelShare()
    {
        {
            std::lock_guard guard(s_lock);
            s_taken -= m_pixels;
        }
        s_returned.notify_all();
    }
    PixelShare(const PixelShare &) = delete;
    PixelShare &operator=(const PixelShare &) = delete;

private:
    const size_t m_pixels;
    static inline std::mutex s_lock;
    static inline std::condition_variable s_returned;
    static inline size_t s_taken = 0; // guarded by s_lock
};

} // namespace

std::optional<std::string> GifToJpeg(std::string_view gif)
{
    if (gif.empty() || gif.size() > size_t(INT_MAX))
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const stbi_uc *>(gif.data());
    const int size = static_cast<int>(gif.size());

    // The size is read from the header first: a claim over the budget is
    // never decoded, so it never allocates.
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(bytes, size, &width, &height, &channels) || width <= 0 ||
        height <= 0 || size_t(width) * size_t(height) > kMaxGifPixels)
        return std::nullopt;

    const PixelShare share(size_t(width) * size_t(height));
    const std::unique_ptr<stbi_uc, StbFree> rgba(
        stbi_load_from_memory(bytes, size, &width, &height, &channels, 4));
    if (!rgba || width <= 0 || height <= 0 || size_t(width) * size_t(height) > kMaxGifPixels)
        return std::nullopt;

    // RGB over white, written over the RGBA in place: no second picture.
    const size_t pixelCount = size_t(width) * size_t(height);
    stbi_uc *pixels = rgba.get();
    for (size_t i = 0; i < pixelCount; ++i) {
        const stbi_uc alpha = pixels[i * 4 + 3];
        for (size_t c = 0; c < 3; ++c)
            pixels[i * 3 + c] = OverWhite(pixels[i * 4 + c], alpha);
    }

    std::string jpeg;
    if (!stbi_write_jpg_to_func(AppendToString, &jpeg, width, height, 3, pixels, kJpegQuality) ||
        jpeg.empty())
        return std::nullopt;
    return jpeg;
}

bool SaveGifAsJpeg(const std::wstring &gifPath, const std::wstring &jpegPath)
{
    const std::optional<std::string> gif = platform::ReadWholeFile(gifPath);
    if (!gif)
        return false;
    const std::optional<std::string> jpeg = GifToJpeg(*gif);
    return jpeg && platform::WriteWholeFile(jpegPath, *jpeg);
}
