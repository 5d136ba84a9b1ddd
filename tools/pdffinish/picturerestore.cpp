#include "picturerestore.h"

#include "coverpicture.h"
#include "picturelimits.h"
#include "stbimage.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// Mean difference per colour value below which two decodings show the same picture: a second
// JPEG compression at the renderer's quality moves values by 1 to 2 on average.
constexpr double kSamePicture = 8;

// Mean colours of an 8 x 8 grid over a picture: enough to tell pictures of one size apart
// without holding their pixels.
using Signature = std::array<double, 8 * 8 * 3>;

struct Picture
{
    std::filesystem::path file;
    bool jpeg = false; // else a picture whose pixels go in as they are
    int components = 0;
    size_t bytes = 0;
    std::optional<Signature> signature; // once worked out
};

std::string readFile(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Whether the file starts as a JPEG, PNG, GIF or BMP does.
bool startsAsPicture(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    char start[4] = {};
    if (!in.read(start, 4))
        return false;
    const std::string_view magic(start, 4);
    return magic.starts_with("\xFF\xD8") || magic == "\x89PNG" || magic == "GIF8" ||
           magic.starts_with("BM");
}

// The folder's pictures without transparency, by width and height: JPEGs in RGB or grey, and
// the others that stb_image reads.
std::multimap<std::pair<int, int>, Picture> picturesIn(const std::filesystem::path &folder)
{
    std::multimap<std::pair<int, int>, Picture> pictures;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error) || !startsAsPicture(entry.path()))
            continue;
        const std::string data = readFile(entry.path());
        int width = 0;
        int height = 0;
        int channels = 0;
        if (data.size() > size_t(INT32_MAX) ||
            !stbi_info_from_memory(reinterpret_cast<const stbi_uc *>(data.data()), int(data.size()),
                                   &width, &height, &channels) ||
            picturelimits::pixels(width, height) > picturelimits::kMaxPicturePixels)
            continue;
        const int jpeg = jpegComponents(data);
        if (jpeg == 1 || jpeg == 3)
            pictures.emplace(std::pair(width, height),
                             Picture{entry.path(), true, jpeg, data.size(), std::nullopt});
        else if (jpeg == 0 && (channels == 1 || channels == 3))
            pictures.emplace(std::pair(width, height),
                             Picture{entry.path(), false, channels, data.size(), std::nullopt});
    }
    return pictures;
}

// The pixels of a picture of the given size, in that many components, or nothing.
StbPixels decoded(std::string_view picture, int width, int height, int components = 3)
{
    if (picture.size() > size_t(INT32_MAX))
        return nullptr;
    int w = 0;
    int h = 0;
    int channels = 0;
    StbPixels pixels(stbi_load_from_memory(reinterpret_cast<const stbi_uc *>(picture.data()),
                                           int(picture.size()), &w, &h, &channels, components));
    return w == width && h == height ? std::move(pixels) : nullptr;
}

double meanDifference(const stbi_uc *a, const stbi_uc *b, size_t values)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < values; ++i)
        sum += uint64_t(std::abs(int(a[i]) - int(b[i])));
    return double(sum) / double(values);
}

Signature signatureOf(const stbi_uc *pixels, int width, int height)
{
    Signature sums{};
    std::array<double, 64> counts{};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t cell = size_t(y * 8 / height) * 8 + size_t(x * 8 / width);
            const stbi_uc *p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 3;
            for (size_t c = 0; c < 3; ++c)
                sums[cell * 3 + c] += p[c];
            counts[cell] += 1;
        }
    }
    for (size_t i = 0; i < sums.size(); ++i)
        sums[i] /= std::max(1.0, counts[i / 3]);
    return sums;
}

double meanDifference(const Signature &a, const Signature &b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(a[i] - b[i]);
    return sum / double(a.size());
}

bool isJpegImage(QPDFObjectHandle object)
{
    if (!object.isStream())
        return false;
    QPDFObjectHandle dict = object.getDict();
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (filter.isArray() && filter.getArrayNItems() == 1)
        filter = filter.getArrayItem(0);
    return dict.getKey("/Subtype").isNameAndEquals("/Image") &&
           filter.isNameAndEquals("/DCTDecode") && !dict.hasKey("/SMask") &&
           !dict.hasKey("/Mask") && dict.getKey("/Width").isInteger() &&
           dict.getKey("/Height").isInteger();
}

} // namespace

int restorePictures(QPDF &pdf, const std::filesystem::path &folder)
{
    auto pictures = picturesIn(folder);
    int restored = 0;
    for (QPDFObjectHandle image : pdf.getAllObjects()) {
        if (pictures.empty())
            break;
        if (!isJpegImage(image))
            continue;
        const int width = image.getDict().getKey("/Width").getIntValueAsInt();
        const int height = image.getDict().getKey("/Height").getIntValueAsInt();
        const auto [first, last] = pictures.equal_range(std::pair(width, height));
        if (first == last)
            continue;
        const std::shared_ptr<Buffer> raw = image.getRawStreamData();
        const std::string_view drawn(reinterpret_cast<const char *>(raw->getBuffer()),
                                     raw->getSize());
        // A renderer that keeps JPEG pictures as they are (Chromium) has nothing to restore.
        if (std::any_of(first, last, [&drawn](const auto &entry) {
                return entry.second.bytes == drawn.size() && readFile(entry.second.file) == drawn;
            }))
            continue;
        const StbPixels drawnPixels = decoded(drawn, width, height);
        if (!drawnPixels)
            continue;
        // The picture that looks most alike, a JPEG before any other (its bytes go in as they
        // are, and the GIF it may be the copy of is no better); each decoded once for its
        // signature, then the one chosen pixel by pixel.
        const Signature drawnSignature = signatureOf(drawnPixels.get(), width, height);
        Picture *best = nullptr;
        double bestDifference = kSamePicture;
        for (auto it = first; it != last; ++it) {
            Picture &picture = it->second;
            if (!picture.signature) {
                const StbPixels pixels = decoded(readFile(picture.file), width, height);
                Signature unreadable;
                unreadable.fill(1e9); // like nothing
                picture.signature = pixels ? signatureOf(pixels.get(), width, height) : unreadable;
            }
            const double difference = meanDifference(drawnSignature, *picture.signature);
            if (difference < kSamePicture &&
                (!best || (picture.jpeg && !best->jpeg) ||
                 (picture.jpeg == best->jpeg && difference < bestDifference))) {
                best = &picture;
                bestDifference = difference;
            }
        }
        if (!best)
            continue;
        std::string data = readFile(best->file);
        const StbPixels pixels = decoded(data, width, height);
        if (!pixels || meanDifference(drawnPixels.get(), pixels.get(),
                                      size_t(width) * size_t(height) * 3) >= kSamePicture)
            continue;
        QPDFObjectHandle dict = image.getDict();
        dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(
                                           best->components == 1 ? "/DeviceGray" : "/DeviceRGB"));
        dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        dict.removeKey("/Decode");
        if (best->jpeg) {
            image.replaceStreamData(data, QPDFObjectHandle::newName("/DCTDecode"),
                                    QPDFObjectHandle::newNull());
        } else {
            // The pixels themselves, compressed without loss when the PDF is written.
            const StbPixels own = decoded(data, width, height, best->components);
            if (!own)
                continue;
            const auto *bytes = reinterpret_cast<const char *>(own.get());
            image.replaceStreamData(
                std::string(bytes, size_t(width) * size_t(height) * size_t(best->components)),
                QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        }
        ++restored;
    }
    return restored;
}
