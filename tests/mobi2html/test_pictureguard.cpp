#include "htmlwriter.h"
#include "pictureguard.h"
#include "testsupport.h"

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
    };
    for (const auto &c : cases) {
        PictureGuard guard; // each on its own budget
        EXPECT_EQ(guard.admit(c.data), c.admitted) << c.what;
    }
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
