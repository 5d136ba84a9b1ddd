/*
 * Puts together old-format MOBI books and their pictures in memory and writes a book out as one
 * file. WriteHandmadeBook() cuts the text into records, has headerRecord() describe them, adds the
 * pictures and an end record, and places a table of offsets in front. The two ready-made books add
 * pictures while they build the markup, and a picture's place in the list, counted from 1, has to
 * match the number given to PictureName(). Sizes, offsets and record numbers are all computed from
 * the content, so the order of the records and of the header's fields is fixed.
 */
#include "handmadebook.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

// stb's reader and writer, private to this file.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// Used both to cut the text and as the record size stated in the header, and the two have to
// agree.
constexpr size_t kTextRecordSize = 4096;
constexpr uint32_t kNone = 0xFFFFFFFF;

// Writes the high byte first, as the book format wants: 0x1234 becomes 12 34. Anything above the
// low 16 bits is dropped without notice.
void put16(std::string &out, uint32_t value)
{
    out += char(value >> 8 & 0xFF);
    out += char(value & 0xFF);
}

void put32(std::string &out, uint32_t value)
{
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

// The callback for stb's writers. It appends, because stb may deliver one picture in several
// pieces.
void appendTo(void *context, void *data, int size)
{
    static_cast<std::string *>(context)->append(static_cast<const char *>(data), size_t(size));
}

// Returns the rows from top to bottom without padding, with 3 bytes per pixel or 4 with alpha. The
// encoders in DrawnPicture() rely on that for their row length.
std::vector<unsigned char> drawnPicture(int width, int height, int hue, bool alpha)
{
    const int channels = alpha ? 4 : 3;
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * size_t(channels));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char *p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels)];
            const bool frame = x < 16 || y < 16 || x >= width - 16 || y >= height - 16;
            // x * height / width is the height of the corner-to-corner line at column x. In a 400
            // x 200 picture column 100 gives 50, so rows 45 to 55 are dark.
            const bool diagonal = std::abs(x * height / width - y) < 6;
            // Runs from 0 at the top left to just under 255 at the bottom right, so the remainders
            // below are taken of values that are not negative as long as hue is not.
            const int shade = 255 * (x + y) / (width + height);
            // The factors differ per channel so that each hue shifts the colours differently. A
            // shade of 100 gives 140, 245, 75 for hue 1 and 220, 169, 125 for hue 3.
            p[0] = frame || diagonal ? 20 : (unsigned char)((shade + hue * 40) % 256);
            p[1] = frame || diagonal ? 20 : (unsigned char)((255 - shade + hue * 90) % 256);
            p[2] = frame || diagonal ? 20 : (unsigned char)((shade / 2 + hue * 25) % 256);
            if (alpha)
                p[3] = x < width / 2 && y < height / 2 ? 0 : 255;
        }
    }
    return pixels;
}

// GIF stores the low byte first, the opposite of put16(): 20000, which is 0x4E20, becomes 20 4E.
void putLe16(std::string &out, int value)
{
    out += char(value & 0xFF);
    out += char(value >> 8 & 0xFF);
}

// The stated length includes the 8 bytes of the type and the length itself, so the 14 bytes of
// "Ada Testwright" make a record of 22.
std::string exthRecord(uint32_t type, const std::string &data)
{
    std::string record;
    put32(record, type);
    put32(record, uint32_t(8 + data.size()));
    return record + data;
}

// The first record: the text's size and records, the MOBI header (version 6, UTF-8), the
// extended header with the author and the cover, then the full title.
std::string headerRecord(const HandmadeBook &book, size_t textRecords, uint32_t firstPicture)
{
    std::string exth;
    int exthCount = 1;
    exth += exthRecord(100, "Ada Testwright");
    if (book.cover > 0) {
        std::string offset;
        // book.cover counts from 1 while the file wants the distance from the first picture
        // record, so cover 4 is stored as 3.
        put32(offset, uint32_t(book.cover - 1));
        exth += exthRecord(201, offset);
        ++exthCount;
    }
    std::string exthBlock = "EXTH";
    // The 12 bytes are the "EXTH" mark and the two numbers after it. The length is written before
    // the padding and does not include it.
    put32(exthBlock, uint32_t(12 + exth.size()));
    put32(exthBlock, uint32_t(exthCount));
    exthBlock += exth;
    while (exthBlock.size() % 4)
        exthBlock += '\0';

    constexpr uint32_t kMobiHeaderLength = 232;
    // Counted from the start of this record and after the padding, so it has to come after the
    // loop above. With the author alone the block is 12 + 22 = 34 bytes, padded to 36, and the
    // title starts at 16 + 232 + 36 = 284.
    const uint32_t titleOffset = 16 + kMobiHeaderLength + uint32_t(exthBlock.size());

    std::string r;
    put16(r, 1); // no compression
    put16(r, 0);
    put32(r, uint32_t(book.html.size()));
    put16(r, uint32_t(textRecords));
    put16(r, kTextRecordSize);
    put16(r, 0); // not encrypted
    put16(r, 0);

    r += "MOBI";
    put32(r, kMobiHeaderLength);
    put32(r, 2);     // a book
    put32(r, 65001); // UTF-8
    put32(r, 0x54574B31);
    put32(r, 6); // format version
    for (int i = 0; i < 10; ++i)
        put32(r, kNone);    // no dictionary indexes
    put32(r, firstPicture); // first record after the text
    put32(r, titleOffset);
    put32(r, uint32_t(book.title.size()));
    put32(r, 9); // English
    put32(r, 0);
    put32(r, 0);
    put32(r, 6); // reader version needed
    put32(r, firstPicture);
    for (int i = 0; i < 4; ++i)
        put32(r, 0); // no Huffman tables
    put32(r, 0x40);  // an extended header follows
    r += std::string(32, '\0');
    put32(r, kNone);
    put32(r, kNone); // no DRM
    put32(r, 0);
    put32(r, 0);
    put32(r, 0);
    r += std::string(8, '\0');
    put16(r, 1); // first and last content record
    put16(r, uint32_t(textRecords + book.pictures.size()));
    put32(r, 1);
    put32(r, kNone); // no FCIS
    put32(r, 1);
    put32(r, kNone); // no FLIS
    put32(r, 1);
    r += std::string(8, '\0');
    put32(r, kNone);
    put32(r, 0);
    put32(r, kNone);
    put32(r, kNone);
    put32(r, 0);     // no bytes after each text record
    put32(r, kNone); // no index of contents
    // Guards the fixed layout. A field added, dropped or given another width above would shift all
    // that follow and make titleOffset wrong, so the book is refused instead of written.
    if (r.size() != 16 + kMobiHeaderLength)
        throw std::logic_error("the MOBI header is " + std::to_string(r.size() - 16) + " bytes");
    r += exthBlock + book.title;
    // Adds 5 to 8 zero bytes, so the title is followed by zeros even when it already ends on a
    // multiple of 4, and the record's length is a multiple of 4.
    r += std::string(4 - r.size() % 4 + 4, '\0');
    return r;
}

} // namespace

void WriteHandmadeBook(const std::filesystem::path &path, const HandmadeBook &book)
{
    std::vector<std::string> records;
    // Rounds up: 4096 bytes take one record, 4097 take two, and an empty text takes none.
    const size_t textRecords = (book.html.size() + kTextRecordSize - 1) / kTextRecordSize;
    // Record 0 is the header and the text starts at 1, so the pictures follow at 1 + textRecords.
    // The records have to be added in just this order for the header's numbers to hold.
    const uint32_t firstPicture = uint32_t(1 + textRecords);
    records.push_back(headerRecord(book, textRecords, firstPicture));
    for (size_t at = 0; at < book.html.size(); at += kTextRecordSize)
        records.push_back(book.html.substr(at, kTextRecordSize));
    for (const std::string &picture : book.pictures)
        records.push_back(picture);
    records.push_back("\xE9\x8E\x0D\x0A"); // end of the book

    std::string name = book.title.substr(0, 31);
    // The name field is 32 bytes wide. Cutting the title to 31 leaves room for at least one
    // closing zero.
    name.resize(32, '\0');
    std::string file = name;
    put16(file, 0);
    put16(file, 0);
    for (int i = 0; i < 3; ++i)
        put32(file, 0x7A000000); // made, changed, backed up
    put32(file, 0);
    put32(file, 0);
    put32(file, 0);
    file += "BOOKMOBI";
    put32(file, uint32_t(2 * records.size()));
    put32(file, 0);
    put16(file, uint32_t(records.size()));
    // Where the first record's data will begin: 78 bytes so far, 8 for each table entry and 2 for
    // the gap written after the table. Five records give 78 + 40 + 2 = 120.
    uint32_t offset = uint32_t(file.size() + 8 * records.size() + 2);
    for (size_t i = 0; i < records.size(); ++i) {
        put32(file, offset);
        put32(file, uint32_t(2 * i)); // attributes 0, then the record's id
        offset += uint32_t(records[i].size());
    }
    put16(file, 0);
    for (const std::string &record : records)
        file += record;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << file;
    // Catches a file that could not be opened as well as a failed write, since a stream that
    // failed to open stays in its failed state.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

// Numbers count from 1 but the names from 0, so picture 1 with "gif" is "resource00000.gif".
std::string PictureName(int number, const std::string &extension)
{
    char name[32];
    std::snprintf(name, sizeof name, "resource%05d.", number - 1);
    return name + extension;
}

std::string ClaimingGif(int width, int height)
{
    std::string gif = "GIF89a";
    putLe16(gif, width);
    putLe16(gif, height);
    // Two colours, black and white, the first the background; square pixels.
    gif += std::string("\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 9);
    gif += ',';
    putLe16(gif, 0);
    putLe16(gif, 0);
    putLe16(gif, 1);
    putLe16(gif, 1);
    gif += '\0';
    gif += std::string("\x02\x02\x44\x01\x00", 5); // one pixel, then the end of the data
    gif += ';';
    return gif;
}

HandmadeBook PictureClaimsBook()
{
    HandmadeBook book;
    book.title = "Picture Claims";
    // Adds a picture and returns the name that belongs to its place in the list. The operands of +
    // below may be evaluated in any order, but each name still goes with the picture added by the
    // same call.
    const auto picture = [&](int width, int height) {
        book.pictures.push_back(ClaimingGif(width, height));
        return PictureName(int(book.pictures.size()), "gif");
    };
    book.html = "<html><head></head><body><p>The first sentence of the claims.</p>"
                "<p style=\"background-image: url(" +
                picture(20000, 20000) +
                ")\">Behind.</p>"
                "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"100\" height=\"100\">"
                "<image xlink:href=\"" +
                picture(20000, 20000) +
                "\" width=\"100\" height=\"100\"/></svg>"
                "<video poster=\"" +
                picture(20000, 20000) + "\"></video>";
    // Called only to add the fourth picture. Its name is dropped because the markup does not use
    // it, and the next line makes it the cover.
    picture(20000, 20000);
    book.cover = int(book.pictures.size());
    for (int i = 0; i < 8; ++i)
        book.html += "<p><img src=\"" + picture(7000, 7000) + "\"/></p>";
    book.html += "<p><img src=\"" + picture(120, 80) +
                 "\"/></p><p>The last sentence of the claims.</p></body></html>";
    return book;
}

std::string DrawnPicture(int width, int height, int hue, const std::string &kind)
{
    // Any kind other than "png" gives a JPEG, which has no alpha channel and so no transparent
    // quarter.
    const bool png = kind == "png";
    const std::vector<unsigned char> pixels = drawnPicture(width, height, hue, png);
    std::string picture;
    if (png)
        stbi_write_png_to_func(appendTo, &picture, width, height, 4, pixels.data(), width * 4);
    else
        stbi_write_jpg_to_func(appendTo, &picture, width, height, 3, pixels.data(), 80);
    return picture;
}

DecodedPicture DecodePicture(const std::string &data)
{
    DecodedPicture picture;
    // The final 0 keeps the number of channels the file has, so picture.channels also describes
    // the layout of the pixels copied below.
    stbi_uc *pixels =
        stbi_load_from_memory(reinterpret_cast<const stbi_uc *>(data.data()), int(data.size()),
                              &picture.width, &picture.height, &picture.channels, 0);
    // Returns a fresh value, so that no size stb may already have filled in goes out with a
    // picture that has no pixels.
    if (!pixels)
        return {};
    picture.pixels.assign(pixels, pixels + size_t(picture.width) * size_t(picture.height) *
                                               size_t(picture.channels));
    // stb owns the buffer it returned, so it is released once the pixels are copied.
    stbi_image_free(pixels);
    return picture;
}

// Expects rows without padding, as DecodePicture() leaves them. The last argument is the length of
// one row in bytes.
std::string EncodePng(const DecodedPicture &picture)
{
    std::string png;
    stbi_write_png_to_func(appendTo, &png, picture.width, picture.height, picture.channels,
                           picture.pixels.data(), picture.width * picture.channels);
    return png;
}

HandmadeBook PhotoBook(int count, int width, int height)
{
    HandmadeBook book;
    book.title = "Photographs";
    book.html = "<html><head></head><body><p>The first sentence of the photographs.</p>";
    for (int i = 1; i <= count; ++i) {
        // Seven is tested before four, so picture 28, a multiple of both, is a GIF.
        const std::string extension = i % 7 == 0 ? "gif" : i % 4 == 0 ? "png" : "jpg";
        std::string picture = extension == "gif" ? ClaimingGif(width, height)
                                                 : DrawnPicture(width, height, i, extension);
        // The i-th picture has to be added in the i-th pass, since the markup below refers to it
        // as PictureName(i). The string is not used again after the move.
        book.pictures.push_back(std::move(picture));
        book.html += "<p style=\"page-break-before: always\"><img src=\"" +
                     PictureName(i, extension) + "\"/></p>";
    }
    // Comes right after the others and so has the number count + 1. With a count of 0 it is the
    // book's only picture.
    book.pictures.push_back(ClaimingGif(120, 80));
    book.html += "<p><img src=\"" + PictureName(count + 1, "gif") +
                 "\"/></p><p>The last sentence of the photographs.</p></body></html>";
    return book;
}
