/*
 * Makes a PDF image object from a picture file. loadCoverPicture reads the file whole, checks its
 * size from the header, and then takes one of two ways. A JPEG for which jpegComponents reports
 * one or three components goes in with its bytes unchanged; other pictures are decoded and
 * flattened to RGB. Both ways share imageDictionary, so both declare 8 bits per component.
 */
#include "coverpicture.h"

#include "picturelimits.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#include "stbimage.h"

namespace {

QPDFObjectHandle imageDictionary(int width, int height, const char *colourSpace)
{
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(colourSpace));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    return dict;
}

} // namespace

int jpegComponents(std::string_view data)
{
    if (data.size() < 4 || static_cast<unsigned char>(data[0]) != 0xFF ||
        static_cast<unsigned char>(data[1]) != 0xD8)
        return 0;
    // Walks the segments after the two-byte start marker. A segment's length counts its own two
    // bytes but not the marker, hence the 2 added: one of length 16 at offset 2 leads to offset
    // 20.
    size_t pos = 2;
    while (pos + 4 <= data.size()) {
        if (static_cast<unsigned char>(data[pos]) != 0xFF)
            return 0;
        const auto marker = static_cast<unsigned char>(data[pos + 1]);
        const size_t length = size_t(static_cast<unsigned char>(data[pos + 2])) << 8 |
                              static_cast<unsigned char>(data[pos + 3]);
        // The markers from 0xC0 to 0xCF start a frame, apart from 0xC4 (Huffman tables), 0xC8
        // (reserved) and 0xCC (arithmetic coding conditions).
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // Marker and length take 4 bytes, precision 1, height and width 2 each, which puts the
        // component count at offset 9.
        if (startOfFrame)
            return pos + 9 < data.size() ? static_cast<unsigned char>(data[pos + 9]) : 0;
        pos += 2 + length;
    }
    return 0;
}

std::optional<CoverPicture> loadCoverPicture(QPDF &pdf, const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // stb_image takes the length as an int, so a larger file is refused before the cast.
    if (data.empty() || data.size() > size_t(INT32_MAX))
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const stbi_uc *>(data.data());
    const int size = int(data.size());
    CoverPicture picture;
    int components = 0;
    // The header alone gives the dimensions, so a picture over the pixel limit is turned away
    // before memory for its pixels is taken.
    if (!stbi_info_from_memory(bytes, size, &picture.width, &picture.height, &components) ||
        picture.width <= 0 || picture.height <= 0 ||
        picturelimits::pixels(picture.width, picture.height) > picturelimits::kMaxPicturePixels)
        return std::nullopt;

    if (const int jpeg = jpegComponents(data); jpeg == 1 || jpeg == 3) {
        picture.image = QPDFObjectHandle::newStream(&pdf);
        // The dictionary goes in before the data, because replaceStreamData writes the filter and
        // length into it.
        picture.image.replaceDict(imageDictionary(picture.width, picture.height,
                                                  jpeg == 1 ? "/DeviceGray" : "/DeviceRGB"));
        picture.image.replaceStreamData(data, QPDFObjectHandle::newName("/DCTDecode"),
                                        QPDFObjectHandle::newNull());
        return picture;
    }

    int width = 0;
    int height = 0;
    // The final 4 asks for RGBA whatever the file holds, so the loop below can count on four bytes
    // a pixel.
    const StbPixels pixels(stbi_load_from_memory(bytes, size, &width, &height, &components, 4));
    if (!pixels)
        return std::nullopt;
    std::string rgb(size_t(width) * size_t(height) * 3, '\0');
    // Blends each colour with white by its alpha; the 127 rounds to the nearest value. Black at
    // alpha 128 gives (0 + 255 * 127 + 127) / 255 = 127.
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
        const unsigned char *p = pixels.get() + i * 4;
        for (size_t c = 0; c < 3; ++c)
            rgb[i * 3 + c] = char((p[c] * p[3] + 255 * (255 - p[3]) + 127) / 255);
    }
    picture.width = width;
    picture.height = height;
    picture.image = QPDFObjectHandle::newStream(&pdf);
    picture.image.replaceDict(imageDictionary(width, height, "/DeviceRGB"));
    // A null filter marks the data as plain samples, three bytes a pixel, row after row.
    picture.image.replaceStreamData(rgb, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    return picture;
}
