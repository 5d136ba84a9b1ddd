#include "htmlwriter.h"
#include "pictureguard.h"
#include "testsupport.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;
using namespace m2h;

namespace {

std::string Le16(int value)
{
    return {char(value & 0xFF), char((value >> 8) & 0xFF)};
}

std::string Be32(int value)
{
    return {char((value >> 24) & 0xFF), char((value >> 16) & 0xFF), char((value >> 8) & 0xFF),
            char(value & 0xFF)};
}

// Headers that claim a size: all a picture bomb needs, a few dozen bytes.
std::string Gif(int width, int height)
{
    return "GIF89a" + Le16(width) + Le16(height) + std::string("\x00\x00\x00", 3) +
           std::string(",\x00\x00\x00\x00", 5) + Le16(width) + Le16(height) +
           std::string("\x00\x02\x02\x44\x01\x00;", 7);
}

std::string Png(int width, int height)
{
    return std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + "IHDR" + Be32(width) + Be32(height) +
           std::string("\x08\x06\x00\x00\x00", 5) + Be32(0);
}

std::string Jpeg(int width, int height)
{
    const std::string frame = std::string("\xFF\xC0\x00\x11\x08", 5) + char((height >> 8) & 0xFF) +
                              char(height & 0xFF) + char((width >> 8) & 0xFF) + char(width & 0xFF) +
                              std::string("\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 10);
    return std::string("\xFF\xD8", 2) + frame;
}

TEST(PictureGuard, EachPictureOverTheLimitIsLeftOutWhateverItsKind)
{
    const struct
    {
        const char *what;
        std::string data;
        bool admitted;
    } cases[] = {
        {"GIF of 20000 x 20000", Gif(20000, 20000), false},
        {"PNG of 20000 x 20000", Png(20000, 20000), false},
        {"JPEG of 20000 x 20000", Jpeg(20000, 20000), false},
        {"GIF of 7000 x 7000", Gif(7000, 7000), true},
        {"PNG of 800 x 600", Png(800, 600), true},
        {"JPEG of 800 x 600", Jpeg(800, 600), true},
        {"a font, no picture", "\x00\x01\x00\x00 glyphs", true},
        {"SVG of 20000 x 20000", "<svg width=\"20000\" height=\"20000px\"/>", false},
        {"SVG of 80 x 80 inches",
         "<?xml version=\"1.0\"?>\n<!-- drawn by hand -->\n<!DOCTYPE svg>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"80in\" height=\"80in\"></svg>",
         false},
        {"SVG 20000 wide, as tall as its view box says",
         "<svg width=\"20000\" viewBox=\"0 0 100 100\"><rect/></svg>", false},
        {"SVG of 20000 x 20000 behind a quoted '>'",
         "<svg id=\"a>b\" width=\"20000\" height=\"20000\"></svg>", false},
        {"SVG of 800 x 600", "<svg width=\"800\" height=\"600\"></svg>", true},
        {"SVG as large as where it is shown", "<svg width=\"100%\" height=\"100%\"></svg>", true},
        {"SVG with no size", "<svg viewBox=\"0 0 20000 20000\"></svg>", true},
    };
    for (const auto &c : cases) {
        PictureGuard guard; // each on its own budget
        EXPECT_EQ(guard.admit(c.data), c.admitted) << c.what;
    }
}

std::string Base64(std::string_view data)
{
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < data.size(); i += 3) {
        uint32_t bits = uint32_t(uint8_t(data[i])) << 16;
        if (i + 1 < data.size())
            bits |= uint32_t(uint8_t(data[i + 1])) << 8;
        if (i + 2 < data.size())
            bits |= uint8_t(data[i + 2]);
        for (size_t k = 0; k < 4; ++k)
            out += i + k <= data.size() ? kAlphabet[(bits >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

std::string PercentEncoded(std::string_view data)
{
    std::string out;
    for (const char c : data) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", unsigned(uint8_t(c)));
        out += hex;
    }
    return out;
}

// Pictures written into the book's markup share the budget with its files, wherever they
// are used.
TEST(PictureGuard, PicturesInDataAddressesAreGuardedAsFilesAre)
{
    const std::string bomb = "data:image/png;base64," + Base64(Png(20000, 20000));
    const std::string gifBomb = "data:image/gif," + PercentEncoded(Gif(20000, 20000));
    // Four megapixels each: the first fits what the files leave of the budget, the second not.
    const std::string fits = "data:image/png;base64," + Base64(Png(2000, 2000));
    const std::string over = "data:image/jpeg;base64," + Base64(Jpeg(2000, 2000));
    Book book;
    book.title = "Data";
    book.parts = {"<html><head><style>.a { background: url(" + bomb +
                  ") }</style></head><body>"
                  "<p class=\"a\" style=\"background-image: url('" +
                  gifBomb +
                  "')\">One</p>"
                  "<img src=\"" +
                  fits + "\"><img src=\"" + over +
                  "\">"
                  "<img srcset=\"" +
                  bomb + " 2x\"><video poster=\"" + bomb +
                  "\"></video>"
                  "<svg><image xlink:href=\"" +
                  bomb + "\"/></svg></body></html>"};
    book.files.push_back({"art.svg",
                          "<svg width=\"100\" height=\"100\"><image href=\"" + bomb + "\"/></svg>",
                          true});
    for (int i = 0; i < 5; ++i) // 245 of the 250 megapixels
        book.files.push_back({"many" + std::to_string(i) + ".gif", Gif(7000, 7000)});

    TempHome temp;
    std::string error;
    std::error_code cause;
    ASSERT_TRUE(writeBook(book, temp.Path(), "book", error, cause)) << error;
    const std::string html = ReadFile(temp.Path() / "book.html");
    EXPECT_NE(html.find("<img src=\"" + fits + "\">"), std::string::npos);
    for (const std::string &gone : {bomb, gifBomb, over})
        EXPECT_EQ(html.find(gone.substr(0, 60)), std::string::npos) << gone.substr(0, 60);
    EXPECT_NE(html.find("One</p>"), std::string::npos);
    const std::string svg = ReadFile(temp.Path() / "art.svg");
    EXPECT_EQ(svg.find("data:"), std::string::npos) << svg;
}

TEST(PictureGuard, TheBooksPicturesShareOneBudgetAndWhatIsLeftOutIsNotWritten)
{
    Book book;
    book.title = "Pictures";
    book.parts = {"<html><body><p>Pictures.</p></body></html>"};
    book.files.push_back({"bomb.gif", Gif(20000, 20000)});
    // Eight of 49 megapixels: each under the limit, all of them far over the budget.
    for (int i = 0; i < 8; ++i)
        book.files.push_back({"many" + std::to_string(i) + ".gif", Gif(7000, 7000)});
    book.files.push_back({"small.png", Png(100, 100)});

    TempHome temp;
    std::string error;
    std::error_code cause;
    ASSERT_TRUE(writeBook(book, temp.Path(), "book", error, cause)) << error;
    // Five fit the budget; a small one after them still does.
    EXPECT_EQ(ListFolder(temp.Path()), "book.html book.notes many0.gif many1.gif many2.gif "
                                       "many3.gif many4.gif small.png");
}

} // namespace
