#include "picturescale.h"

#include "picturelimits.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

// stb's code, private to this file (the engine and pdffinish build their own). Nothing of it
// touches files.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#if defined(__GNUC__) && !defined(__clang__)
// Its static functions inline into ours at -O3, where GCC cannot see that stb fills in its
// reader before the first read.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace m2h {

namespace {

enum class Kind { Png, Jpeg, Gif, Bmp };

std::optional<Kind> kindOf(std::string_view data)
{
    if (data.starts_with("\x89PNG\r\n\x1a\n"))
        return Kind::Png;
    if (data.starts_with("\xFF\xD8"))
        return Kind::Jpeg;
    if (data.starts_with("GIF87a") || data.starts_with("GIF89a"))
        return Kind::Gif;
    if (data.starts_with("BM"))
        return Kind::Bmp;
    return std::nullopt;
}

struct StbFree
{
    void operator()(stbi_uc *pixels) const { stbi_image_free(pixels); }
};

// One source line's share in one line of the smaller picture: the part of it that the
// smaller line covers, as a fraction of that line.
struct Share
{
    uint32_t source;
    uint32_t target;
    float weight;
};

// Every share along one side, in order of the target and then the source.
std::vector<Share> shares(uint32_t from, uint32_t to)
{
    const double scale = double(from) / to;
    std::vector<Share> out;
    out.reserve(size_t(from) + to);
    for (uint32_t target = 0; target < to; ++target) {
        const double start = target * scale;
        const double end = (target + 1) * scale;
        for (uint32_t source = uint32_t(start); source < from && source < end; ++source) {
            const double covered = std::min(end, source + 1.0) - std::max(start, double(source));
            if (covered > 0)
                out.push_back({source, target, float(covered / scale)});
        }
    }
    return out;
}

// A source line made narrow: each new pixel the weighted sum of those it covers, colours
// weighted by opacity (so that what is transparent, whatever colour it holds, does not darken
// the edges), the opacity last.
template <int Channels, bool HasAlpha>
void narrowLine(const unsigned char *in, const std::vector<Share> &across, float *out)
{
    for (size_t at = 0; at < across.size();) {
        const uint32_t target = across[at].target;
        float sum[Channels] = {};
        for (; at < across.size() && across[at].target == target; ++at) {
            const unsigned char *pixel = in + size_t(across[at].source) * Channels;
            if constexpr (HasAlpha) {
                const float weight = across[at].weight * pixel[Channels - 1];
                for (int c = 0; c < Channels - 1; ++c)
                    sum[c] += weight * pixel[c];
                sum[Channels - 1] += weight;
            } else {
                for (int c = 0; c < Channels; ++c)
                    sum[c] += across[at].weight * pixel[c];
            }
        }
        std::copy_n(sum, Channels, out + size_t(target) * Channels);
    }
}

// One new line from its sums: colours back from their weighting by opacity, or, over white,
// the colour with white showing through what is transparent (and no opacity written).
template <int Channels, bool HasAlpha>
void finishLine(const float *sum, size_t pixels, bool overWhite, unsigned char *out)
{
    const auto byte = [](float value) {
        return static_cast<unsigned char>(std::clamp(value + 0.5f, 0.0f, 255.0f));
    };
    for (size_t i = 0; i < pixels; ++i, sum += Channels) {
        if constexpr (HasAlpha) {
            const float opacity = sum[Channels - 1];
            for (int c = 0; c < Channels - 1; ++c)
                *out++ = byte(overWhite ? sum[c] / 255.0f + 255.0f - opacity
                                        : (opacity > 0 ? sum[c] / opacity : 0.0f));
            if (!overWhite)
                *out++ = byte(opacity);
        } else {
            for (int c = 0; c < Channels; ++c)
                *out++ = byte(sum[c]);
        }
    }
}

// The mean of the area each new pixel covers; with `overWhite`, the picture laid over white,
// its opacity dropped.
template <int Channels, bool HasAlpha>
std::vector<unsigned char> shrink(const unsigned char *pixels, uint32_t width, uint32_t height,
                                  uint32_t newWidth, uint32_t newHeight, bool overWhite)
{
    const std::vector<Share> across = shares(width, newWidth);
    const std::vector<Share> down = shares(height, newHeight);
    const size_t sums = size_t(newWidth) * Channels;
    const size_t outChannels = overWhite && HasAlpha ? Channels - 1 : Channels;

    // The last line made narrow is kept, since a line on the border of two new lines counts
    // in both.
    std::vector<float> narrow(sums);
    uint32_t narrowed = UINT32_MAX;
    std::vector<unsigned char> result(size_t(newWidth) * newHeight * outChannels);
    std::vector<float> sum(sums);
    for (size_t at = 0; at < down.size();) {
        const uint32_t target = down[at].target;
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (; at < down.size() && down[at].target == target; ++at) {
            if (down[at].source != narrowed) {
                narrowed = down[at].source;
                narrowLine<Channels, HasAlpha>(pixels + size_t(narrowed) * width * Channels, across,
                                               narrow.data());
            }
            const float weight = down[at].weight;
            for (size_t i = 0; i < sums; ++i)
                sum[i] += weight * narrow[i];
        }
        finishLine<Channels, HasAlpha>(sum.data(), newWidth, overWhite,
                                       result.data() + size_t(target) * newWidth * outChannels);
    }
    return result;
}

std::vector<unsigned char> shrink(const unsigned char *pixels, uint32_t width, uint32_t height,
                                  int channels, uint32_t newWidth, uint32_t newHeight,
                                  bool overWhite)
{
    switch (channels) {
    case 1:
        return shrink<1, false>(pixels, width, height, newWidth, newHeight, overWhite);
    case 2:
        return shrink<2, true>(pixels, width, height, newWidth, newHeight, overWhite);
    case 3:
        return shrink<3, false>(pixels, width, height, newWidth, newHeight, overWhite);
    default:
        return shrink<4, true>(pixels, width, height, newWidth, newHeight, overWhite);
    }
}

void append(void *context, void *data, int size)
{
    static_cast<std::string *>(context)->append(static_cast<const char *>(data), size_t(size));
}

} // namespace

std::optional<ScaledPicture> scalePicture(std::string_view data, uint64_t pixelCount)
{
    const std::optional<Kind> kind = kindOf(data);
    if (!kind || data.size() > size_t(INT_MAX) || pixelCount == 0)
        return std::nullopt;
    int oldWidth = 0;
    int oldHeight = 0;
    int channels = 0;
    // A GIF is read in four channels and laid over white; the rest keep the channels they
    // have.
    const bool overWhite = *kind == Kind::Gif;
    const std::unique_ptr<stbi_uc, StbFree> pixels(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc *>(data.data()), int(data.size()),
                              &oldWidth, &oldHeight, &channels, overWhite ? 4 : 0));
    if (!pixels || oldWidth <= 0 || oldHeight <= 0 ||
        picturelimits::pixels(oldWidth, oldHeight) > picturelimits::kMaxPicturePixels ||
        picturelimits::pixels(oldWidth, oldHeight) <= pixelCount)
        return std::nullopt;
    const double factor =
        std::sqrt(double(pixelCount) / double(picturelimits::pixels(oldWidth, oldHeight)));
    const auto width = std::max(uint32_t(1), uint32_t(oldWidth * factor));
    const auto height = std::max(uint32_t(1), uint32_t(oldHeight * factor));
    if (overWhite)
        channels = 4;
    const std::vector<unsigned char> smaller = shrink(
        pixels.get(), uint32_t(oldWidth), uint32_t(oldHeight), channels, width, height, overWhite);
    if (overWhite)
        channels = 3;
    ScaledPicture out;
    int written = 0;
    switch (*kind) {
    case Kind::Png:
        written = stbi_write_png_to_func(append, &out.data, int(width), int(height), channels,
                                         smaller.data(), int(width) * channels);
        break;
    case Kind::Bmp:
        written = stbi_write_bmp_to_func(append, &out.data, int(width), int(height), channels,
                                         smaller.data());
        break;
    case Kind::Gif:
        out.extension = "jpg";
        [[fallthrough]];
    case Kind::Jpeg:
        written = stbi_write_jpg_to_func(append, &out.data, int(width), int(height), channels,
                                         smaller.data(), picturelimits::kJpegQuality);
        break;
    }
    if (!written || out.data.empty())
        return std::nullopt;
    return out;
}

} // namespace m2h
