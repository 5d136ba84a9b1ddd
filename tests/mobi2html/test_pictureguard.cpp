/*
 * Checks how pictures that claim too many pixels are left out of a converted book or made smaller.
 * Small helpers build headers with a chosen width and height, and these reach the guard one by
 * one, as a book's files, or inside data addresses in markup and styles. Where a guard is used
 * with a whole list, it plans over the files first and is then handed to the HTML sanitizer, which
 * drops, renames or widens pictures by its answers. The last test checks the arithmetic of the
 * scaling.
 */
#include "handmadebook.h"
#include "htmlsanitizer.h"
#include "htmlwriter.h"
#include "pictureguard.h"
#include "picturescale.h"
#include "testsupport.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace m2h;

namespace {

// Low byte first, the order GIF uses for sizes: 20000 is 0x4E20 and comes out as 0x20, 0x4E. The
// braces build the string from characters, so a zero byte is kept as part of it.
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
    // The size stands twice, for the screen and for the one frame. The explicit lengths are needed
    // because these literals hold zero bytes, at which a plain C string would end.
    return "GIF89a" + Le16(width) + Le16(height) + std::string("\x00\x00\x00", 3) +
           std::string(",\x00\x00\x00\x00", 5) + Le16(width) + Le16(height) +
           std::string("\x00\x02\x02\x44\x01\x00;", 7);
}

std::string Png(int width, int height)
{
    // The chunk length of 13 is four bytes of width, four of height and the five that follow. The
    // closing zero fills the place of the checksum, and no pixel data comes after it.
    return std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + "IHDR" + Be32(width) + Be32(height) +
           std::string("\x08\x06\x00\x00\x00", 5) + Be32(0);
}

std::string Jpeg(int width, int height)
{
    // JPEG puts the height before the width, the reverse of the two builders above. The length
    // 0x11 counts itself: 2 + 1 + 4 + 10 = 17 bytes.
    const std::string frame = std::string("\xFF\xC0\x00\x11\x08", 5) + char((height >> 8) & 0xFF) +
                              char(height & 0xFF) + char((width >> 8) & 0xFF) + char(width & 0xFF) +
                              std::string("\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 10);
    return std::string("\xFF\xD8", 2) + frame;
}

TEST(PictureGuard, EachPictureOverTheLimitIsLeftOutWhateverItsKind)
{
    // The cases fence in the limit for one picture: 7000 x 7000 is 49 million pixels and passes,
    // while 80 inches at CSS's 96 pixels each give 7680 x 7680, about 59 million, and do not. A
    // missing SVG height follows from the view box, so 20000 wide with a square box is 20000 tall;
    // a percentage or a view box alone claims no pixels.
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
        // Padding falls out of the comparison. With one byte left, i is size - 1, so k = 0 and 1
        // give letters and k = 2 and 3 give '='; with two bytes left, just k = 3 does.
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
    // Refused pictures must cost no budget. This one claims 400 megapixels and comes up in the
    // style sheet, before the picture that fits, which would find no room if it were counted.
    const std::string bomb = "data:image/png;base64," + Base64(Png(20000, 20000));
    const std::string gifBomb = "data:image/gif," + PercentEncoded(Gif(20000, 20000));
    // A megapixel each: the first fits what the files leave of the budget, the second not.
    const std::string fits = "data:image/png;base64," + Base64(Png(1000, 1000));
    const std::string over = "data:image/jpeg;base64," + Base64(Jpeg(1000, 1000));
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
    // With the SVG picture, 78.5 of the 80 megapixels.
    book.files.push_back({"many0.gif", Gif(7000, 7000)});
    // 5000 x 5900 is 29.5 megapixels; with 49 for the other GIF and 0.01 for the SVG, the files
    // take 78.51. The first data picture makes that 79.51, and the second would make 80.51. Change
    // one size and the others must follow.
    book.files.push_back({"many1.gif", Gif(5000, 5900)});

    TempHome temp;
    std::string error;
    std::error_code cause;
    ASSERT_TRUE(writeBook(book, temp.Path(), "book", error, cause)) << error;
    const std::string html = ReadFile(temp.Path() / "book.html");
    EXPECT_NE(html.find("<img src=\"" + fits + "\">"), std::string::npos);
    // Sixty characters tell the refused PNG from the kept one: their addresses begin alike, but
    // the widths make them differ at the 47th character.
    for (const std::string &gone : {bomb, gifBomb, over})
        EXPECT_EQ(html.find(gone.substr(0, 60)), std::string::npos) << gone.substr(0, 60);
    EXPECT_NE(html.find("One</p>"), std::string::npos);
    const std::string svg = ReadFile(temp.Path() / "art.svg");
    EXPECT_EQ(svg.find("data:"), std::string::npos) << svg;
}

TEST(PictureGuard, PicturesBeyondWhatABookMayClaimAreLeftOutAndNothingRefersToThem)
{
    // The bomb comes first to show that a refused file uses up nothing: ten of the GIFs still fit,
    // 490 megapixels, and the eleventh would make 539. small.png comes last and is kept, so one
    // refusal does not close the budget for later files.
    std::vector<BookFile> files = {{"bomb.gif", Gif(20000, 20000)}};
    // Eleven of 49 megapixels: each under the limit, together more than a book may claim.
    for (int i = 0; i < 11; ++i)
        files.push_back({"many" + std::to_string(i) + ".gif", Gif(7000, 7000)});
    files.push_back({"small.png", Png(100, 100)});
    PictureGuard guard(UINT64_MAX); // the renderer may hold them all: none is scaled
    guard.plan(files);
    std::string kept;
    for (const BookFile &file : files)
        kept += guard.isLeftOut(file.name) ? "" : file.name + ' ';
    EXPECT_EQ(kept, "many0.gif many1.gif many2.gif many3.gif many4.gif many5.gif many6.gif "
                    "many7.gif many8.gif many9.gif small.png ");
    // Nothing refers to what was left out, or the renderer would draw a sign for it.
    const std::string html = sanitizeHtml(
        "<img src=\"many10.gif\"><video poster=\"bomb.gif\"></video><svg><image "
        "xlink:href=\"many10.gif\"/></svg><p style=\"background: url(bomb.gif)\">Behind.</p>"
        "<img src=\"small.png\">",
        {}, &guard);
    for (const char *gone : {"bomb.gif", "many10.gif"})
        EXPECT_EQ(html.find(gone), std::string::npos) << gone;
    EXPECT_NE(html.find("<img src=\"small.png\">"), std::string::npos) << html;
}

TEST(PictureGuard, PicturesTooLargeTogetherAreMadeSmallerTheLargestFirstAndShownAsLargeAsBefore)
{
    const std::vector<BookFile> files = {
        {"photo.jpg", DrawnPicture(200, 100, 1, "jpg")},
        {"drawing.png", DrawnPicture(200, 100, 2, "png")},
        {"icon.gif", ClaimingGif(200, 100)},
        {"icon.jpg", DrawnPicture(20, 10, 3, "jpg")},
        {"font.ttf", "\x00\x01\x00\x00 glyphs"},
    };
    // 60,200 pixels: a renderer that holds them all gets them as they are.
    PictureGuard roomy(60'200);
    roomy.plan(files);
    for (const BookFile &file : files)
        EXPECT_TRUE(!roomy.isLeftOut(file.name) && !roomy.smaller(file.name)) << file.name;

    // One that holds 40,000: the small one keeps its pixels, the three large ones share the
    // rest alike, each in its own proportions and kind; the GIF becomes a JPEG, under a name no
    // other file has.
    PictureGuard guard(40'000);
    // After the small picture's 200 pixels, 39,800 remain, or 13,266 for each of the three. From
    // 20,000 that is a factor of about 0.814 a side, which gives 162 x 81 when rounded down.
    guard.plan(files);
    const struct
    {
        const char *name;
        const char *writtenAs;
        int channels;
    } scaled[] = {{"photo.jpg", "photo.jpg", 3},
                  {"drawing.png", "drawing.png", 4},
                  {"icon.gif", "icon-1.jpg", 3}};
    for (const auto &c : scaled) {
        SCOPED_TRACE(c.name);
        const BookFile *smaller = guard.smaller(c.name);
        ASSERT_NE(smaller, nullptr);
        EXPECT_EQ(smaller->name, c.writtenAs);
        EXPECT_EQ(guard.address(c.name), c.writtenAs);
        const DecodedPicture picture = DecodePicture(smaller->data);
        EXPECT_EQ(picture.width, 162);
        EXPECT_EQ(picture.height, 81);
        EXPECT_EQ(picture.channels, c.channels);
    }
    for (const char *same : {"icon.jpg", "font.ttf"})
        EXPECT_TRUE(!guard.isLeftOut(same) && !guard.smaller(same)) << same;
    // The PNG keeps its transparent corner.
    const DecodedPicture drawing = DecodePicture(guard.smaller("drawing.png")->data);
    // Four channels to a pixel, so index 3 is the alpha of the first pixel and the last element
    // that of the opposite corner.
    EXPECT_EQ(drawing.pixels[3], 0);
    EXPECT_EQ(drawing.pixels.back(), 255);

    // A picture made smaller is shown at the width it had, unless the book gives one.
    const std::string html = sanitizeHtml("<img src=\"photo.jpg\"><img src=\"icon.gif\" "
                                          "width=\"50%\"><img src=\"icon.jpg\"><p style=\""
                                          "background: url(icon.gif)\">Behind.</p>",
                                          {}, &guard);
    // The file is now 162 pixels wide, so without the added width the picture would shrink on the
    // page. icon.jpg was not scaled and gets no width.
    EXPECT_NE(html.find("<img src=\"photo.jpg\" width=\"200\">"), std::string::npos) << html;
    EXPECT_NE(html.find("<img src=\"icon-1.jpg\" width=\"50%\">"), std::string::npos) << html;
    EXPECT_NE(html.find("<img src=\"icon.jpg\">"), std::string::npos) << html;
    EXPECT_NE(html.find("url(&quot;icon-1.jpg&quot;)"), std::string::npos) << html;
    EXPECT_EQ(html.find("icon.gif"), std::string::npos) << html;
}

// Each new pixel is the mean of those it covers, and what is transparent does not darken what
// is not.
TEST(PictureScale, EachNewPixelIsTheMeanOfTheAreaItCovers)
{
    struct Case
    {
        const char *what;
        int width;
        int height;
        int channels;
        std::vector<unsigned char> pixels;
        std::vector<unsigned char> expected;
    };
    // The grey mean is 127.5, rounded up to 128. Colours are weighted by their alpha, so the red
    // stays 255 where a plain mean would halve it. In the last case each new column covers one and
    // a half old ones: (0 + 45) / 1.5 = 30 and (45 + 180) / 1.5 = 150.
    const std::vector<Case> cases = {
        {"black and white squares: grey", 2, 2, 1, {0, 255, 255, 0}, {128}},
        {"red beside transparent black: half transparent red",
         2,
         1,
         4,
         {255, 0, 0, 255, 0, 0, 0, 0},
         {255, 0, 0, 128}},
        {"three columns into two: a third of the middle in each",
         3,
         1,
         3,
         {0, 0, 0, 90, 90, 90, 180, 180, 180},
         {30, 30, 30, 150, 150, 150}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The target is a count of pixels, not bytes: 6 values in 3 channels make 2 for the last
        // case.
        const uint64_t pixels = c.expected.size() / size_t(c.channels);
        const std::optional<ScaledPicture> scaled =
            scalePicture(EncodePng({c.width, c.height, c.channels, c.pixels}), pixels);
        ASSERT_TRUE(scaled);
        EXPECT_EQ(DecodePicture(scaled->data).pixels, c.expected);
    }
    // No larger, and nothing that is not a picture.
    EXPECT_FALSE(scalePicture(EncodePng({2, 2, 1, {0, 255, 255, 0}}), 4));
    EXPECT_FALSE(scalePicture("\x00\x01\x00\x00 glyphs", 1));
}

} // namespace
