#include "gifjpeg.h"

#include "picturelimits.h"
#include "platform.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstddef>
#include <functional>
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

struct StbFree
{
    void operator()(stbi_uc *pixels) const { stbi_image_free(pixels); }
};

// A stop asked for while a picture is decoded or encoded ends the work on it within moments:
// the decoder finds the end of its input, and the encoder's output throws, which the encoder
// (holding nothing that needs freeing) passes on.
struct Stopped
{
};

bool StopAsked(const std::function<bool()> &stopped)
{
    return stopped && stopped();
}

struct Input
{
    std::string_view data;
    const std::function<bool()> &stopped;
    size_t at = 0;
};

int ReadInput(void *context, char *buffer, int size)
{
    auto *input = static_cast<Input *>(context);
    if (StopAsked(input->stopped))
        return 0;
    const size_t count = std::min(size_t(size), input->data.size() - input->at);
    std::copy_n(input->data.data() + input->at, count, buffer);
    input->at += count;
    return int(count);
}

void SkipInput(void *context, int count)
{
    auto *input = static_cast<Input *>(context);
    input->at = std::min(input->data.size(), input->at + size_t(std::max(count, 0)));
}

int InputEnded(void *context)
{
    const auto *input = static_cast<Input *>(context);
    return input->at >= input->data.size() || StopAsked(input->stopped);
}

struct Output
{
    std::string jpeg;
    const std::function<bool()> &stopped;
};

void AppendToOutput(void *context, void *data, int size)
{
    auto *output = static_cast<Output *>(context);
    if (StopAsked(output->stopped))
        throw Stopped();
    output->jpeg.append(static_cast<const char *>(data), static_cast<size_t>(size));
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

std::optional<std::string> GifToJpeg(std::string_view gif, const std::function<bool()> &stopped)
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
    if (StopAsked(stopped))
        return std::nullopt;
    Input input{gif, stopped};
    const stbi_io_callbacks callbacks{ReadInput, SkipInput, InputEnded};
    const std::unique_ptr<stbi_uc, StbFree> rgba(
        stbi_load_from_callbacks(&callbacks, &input, &width, &height, &channels, 4));
    if (!rgba || width <= 0 || height <= 0 || size_t(width) * size_t(height) > kMaxGifPixels ||
        StopAsked(stopped))
        return std::nullopt;

    // RGB over white, written over the RGBA in place: no second picture.
    stbi_uc *pixels = rgba.get();
    for (size_t row = 0; row < size_t(height); ++row) {
        if (StopAsked(stopped))
            return std::nullopt;
        for (size_t i = row * size_t(width); i < (row + 1) * size_t(width); ++i) {
            const stbi_uc alpha = pixels[i * 4 + 3];
            for (size_t c = 0; c < 3; ++c)
                pixels[i * 3 + c] = OverWhite(pixels[i * 4 + c], alpha);
        }
    }

    Output output{{}, stopped};
    try {
        if (!stbi_write_jpg_to_func(AppendToOutput, &output, width, height, 3, pixels,
                                    picturelimits::kJpegQuality) ||
            output.jpeg.empty())
            return std::nullopt;
    } catch (const Stopped &) {
        return std::nullopt;
    }
    return std::move(output.jpeg);
}

bool SaveGifAsJpeg(const std::wstring &gifPath, const std::wstring &jpegPath,
                   const std::function<bool()> &stopped)
{
    const std::optional<std::string> gif = platform::ReadWholeFile(gifPath);
    if (!gif)
        return false;
    const std::optional<std::string> jpeg = GifToJpeg(*gif, stopped);
    return jpeg && platform::WriteWholeFile(jpegPath, *jpeg);
}
