#include "gifjpeg.h"
#include "htmlfixup.h"
#include "testsupport.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The engine builds stb's reader for GIF only; the tests keep a private JPEG
// reader of their own to look at what the engine wrote.
#define STB_IMAGE_STATIC
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#if __has_include(<stb_image.h>)
#include <stb_image.h>
#else
#include <stb/stb_image.h>
#endif

namespace fs = std::filesystem;

namespace {

struct Rgb
{
    uint8_t r, g, b;
};

// A GIF89a with a four-colour table. The pixels are LZW codes without any
// compression: a clear code after every two pixels keeps the codes 3 bits wide.
std::string MakeGif(int width, int height, const std::array<Rgb, 4> &palette,
                    const std::vector<uint8_t> &pixels, int transparentIndex = -1)
{
    std::string gif = "GIF89a";
    const auto put = [&gif](int byte) { gif += static_cast<char>(byte & 0xFF); };
    const auto put16 = [&put](int value) {
        put(value);
        put(value >> 8);
    };
    put16(width);
    put16(height);
    put(0xF1); // a global table of four colours
    put(0);
    put(0);
    for (const Rgb &c : palette) {
        put(c.r);
        put(c.g);
        put(c.b);
    }
    if (transparentIndex >= 0) {
        for (int byte : {0x21, 0xF9, 4, 1, 0, 0, transparentIndex, 0})
            put(byte);
    }
    put(',');
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    put(0);

    std::vector<int> codes{4};
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i > 0 && i % 2 == 0)
            codes.push_back(4);
        codes.push_back(pixels[i]);
    }
    codes.push_back(5);
    std::string data;
    unsigned bits = 0;
    int count = 0;
    for (int code : codes) {
        bits |= unsigned(code) << count;
        for (count += 3; count >= 8; count -= 8, bits >>= 8)
            data += static_cast<char>(bits & 0xFF);
    }
    if (count > 0)
        data += static_cast<char>(bits);

    put(2); // the smallest LZW code size
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t length = std::min<size_t>(255, data.size() - at);
        put(int(length));
        gif.append(data, at, length);
    }
    put(0);
    put(';');
    return gif;
}

const std::array<Rgb, 4> kPalette{{{0, 0, 0}, {30, 60, 200}, {250, 250, 250}, {200, 30, 30}}};

std::string SmallGif()
{
    return MakeGif(2, 2, kPalette, {1, 2, 3, 1});
}

// The same picture with LZW codes beyond the table where its pixels begin.
std::string Damaged(std::string gif)
{
    gif[13 + 12 + 10 + 2] = '\xFF';
    return gif;
}

void WriteFile(const fs::path &path, const std::string &bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// What the new HTML file holds for text with LF line ends.
std::string AsWritten(const std::string &text)
{
#ifdef _WIN32
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
#else
    return text;
#endif
}

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    Rgb At(int x, int y) const
    {
        const uint8_t *p = rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
        return {p[0], p[1], p[2]};
    }
};

std::optional<Picture> ReadJpeg(const fs::path &path)
{
    const std::string bytes = ReadFile(path);
    Picture picture;
    int channels = 0;
    stbi_uc *pixels =
        stbi_load_from_memory(reinterpret_cast<const stbi_uc *>(bytes.data()), int(bytes.size()),
                              &picture.width, &picture.height, &channels, 3);
    if (!pixels)
        return std::nullopt;
    picture.rgb.assign(pixels, pixels + size_t(picture.width) * size_t(picture.height) * 3);
    stbi_image_free(pixels);
    return picture;
}

// JPEG is lossy; a colour is right when every channel is near.
::testing::AssertionResult Near(Rgb actual, Rgb expected, int tolerance)
{
    const auto off = [tolerance](int a, int b) { return a - b > tolerance || b - a > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b))
        return ::testing::AssertionFailure()
               << "got (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
               << "), want (" << int(expected.r) << ", " << int(expected.g) << ", "
               << int(expected.b) << ")";
    return ::testing::AssertionSuccess();
}

TEST(PrefixFileName, MarksTheNameAndJoinsWithASlash)
{
    const std::pair<const char *, const char *> cases[] = {
        {"images/pic.gif", "images/__pic.gif"},
        {"pic.gif", "__pic.gif"},
        {"a\\b\\pic.gif", "a\\b/__pic.gif"},
        {"a/b\\c/pic.gif", "a/b\\c/__pic.gif"},
        {"/pic.gif", "__pic.gif"},
        {"bilder/\xC3\xA4pfel.gif", "bilder/__\xC3\xA4pfel.gif"},
        {"images/\xFFpic.gif", "images/\xFFpic.gif"},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(PrefixFileName(value), expected) << "value: " << value;
}

struct RewriteCase
{
    std::string html;
    std::string expected;
    std::vector<std::string> gifs;
};

TEST(RewriteGifReferences, RewritesEveryGifValueAndListsItAsItWas)
{
    const RewriteCase cases[] = {
        {R"(<img src="images/pic.gif">)", R"(<img src="images/__pic.jpg">)", {"images/pic.gif"}},
        {R"(<img src="images/PIC.GIF">)", R"(<img src="images/__PIC.jpg">)", {"images/PIC.gif"}},
        {R"(<img src="pic.gif">)", R"(<img src="__pic.jpg">)", {"pic.gif"}},
        {R"(<img src="a\b\pic.gif">)", R"(<img src="a\b/__pic.jpg">)", {R"(a\b\pic.gif)"}},
        {R"(<img src="a.gif.d/pic.gif">)", R"(<img src="a.jpg.d/__pic.jpg">)", {"a.gif.d/pic.gif"}},
        {R"(<img src="pic.gif?v=2">)", R"(<img src="__pic.jpg?v=2">)", {"pic.gif?v=2"}},
        {R"(<img data-src="lazy.gif">)", R"(<img data-src="__lazy.jpg">)", {"lazy.gif"}},
        {R"(<img src="p.gif"><img src="p.gif">)",
         R"(<img src="__p.jpg"><img src="__p.jpg">)",
         {"p.gif", "p.gif"}},
        // The search resumes right after a rewritten value's closing quote.
        {R"(src="a.gif"src="b.GIF")", R"(src="__a.jpg"src="__b.jpg")", {"a.gif", "b.gif"}},
        {R"(src=""src="c.gif")", R"(src=""src="__c.jpg")", {"c.gif"}},
        // Left alone: other pictures, other spellings, other quotes.
        {R"(<img src="images/photo.png"><img src="Pic.Gif">)",
         R"(<img src="images/photo.png"><img src="Pic.Gif">)",
         {}},
        {R"(<img src='pic.gif'><IMG SRC="pic.gif">)",
         R"(<img src='pic.gif'><IMG SRC="pic.gif">)",
         {}},
        // An opening without a closing quote ends the scan.
        {R"(<img src="a.gif"><img src="b.gif>)",
         R"(<img src="__a.jpg"><img src="b.gif>)",
         {"a.gif"}},
        // A value that is not UTF-8 stays; the rest of the book does not.
        {"<img src=\"\xC3(.gif\"><img src=\"b.gif\">",
         "<img src=\"\xC3(.gif\"><img src=\"__b.jpg\">",
         {"b.gif"}},
        {"", "", {}},
    };
    for (const RewriteCase &c : cases) {
        std::string html = c.html;
        std::vector<std::string> gifs;
        RewriteGifReferences(html, gifs);
        EXPECT_EQ(html, c.expected) << "html: " << c.html;
        EXPECT_EQ(gifs, c.gifs) << "html: " << c.html;
    }
}

TEST(SaveGifAsJpeg, TransparentPixelsBecomeWhite)
{
    TempHome home;
    // Top half transparent over a black table entry, bottom half blue.
    std::vector<uint8_t> pixels(16 * 16, 0);
    std::fill(pixels.begin() + 16 * 8, pixels.end(), uint8_t(1));
    const fs::path gif = home.Path() / "t.gif";
    const fs::path jpeg = home.Path() / "t.jpg";
    WriteFile(gif, MakeGif(16, 16, kPalette, pixels, 0));

    ASSERT_TRUE(SaveGifAsJpeg(Wide(gif), Wide(jpeg)));
    const std::optional<Picture> picture = ReadJpeg(jpeg);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 16);
    ASSERT_EQ(picture->height, 16);
    for (auto [x, y] : {std::pair{0, 0}, {15, 0}, {4, 4}, {12, 5}})
        EXPECT_TRUE(Near(picture->At(x, y), {255, 255, 255}, 12)) << x << "," << y;
    for (auto [x, y] : {std::pair{0, 15}, {15, 15}, {4, 12}, {12, 11}})
        EXPECT_TRUE(Near(picture->At(x, y), kPalette[1], 30)) << x << "," << y;
}

// Line art keeps its colours: a one-pixel red line on white would turn pink and leave
// fringes if the colour were stored at half the resolution, as JPEG's encoders do by default.
TEST(SaveGifAsJpeg, ThinColouredLinesKeepTheirColour)
{
    TempHome home;
    std::vector<uint8_t> pixels(32 * 32, 2); // white
    for (int y = 0; y < 32; ++y)
        pixels[size_t(y) * 32 + 9] = 3; // a red column
    const fs::path gif = home.Path() / "line.gif";
    const fs::path jpeg = home.Path() / "line.jpg";
    WriteFile(gif, MakeGif(32, 32, kPalette, pixels));

    ASSERT_TRUE(SaveGifAsJpeg(Wide(gif), Wide(jpeg)));
    const std::optional<Picture> picture = ReadJpeg(jpeg);
    ASSERT_TRUE(picture);
    for (int y : {3, 16, 28}) {
        EXPECT_TRUE(Near(picture->At(9, y), kPalette[3], 40)) << y;
        EXPECT_TRUE(Near(picture->At(7, y), kPalette[2], 24)) << y;
        EXPECT_TRUE(Near(picture->At(11, y), kPalette[2], 24)) << y;
    }
}

TEST(SaveGifAsJpeg, FailsWithoutWritingForPicturesItCannotRead)
{
    TempHome home;
    const std::string gif = SmallGif();
    const std::pair<const char *, std::string> inputs[] = {
        {"empty", ""},
        {"header only", gif.substr(0, 13)},
        {"bad codes", Damaged(gif)},
        {"png", "\x89PNG\r\n\x1A\n"},
    };
    for (const auto &[label, bytes] : inputs) {
        const fs::path source = home.Path() / "in.gif";
        const fs::path target = home.Path() / "out.jpg";
        WriteFile(source, bytes);
        EXPECT_FALSE(SaveGifAsJpeg(Wide(source), Wide(target))) << label;
        EXPECT_FALSE(fs::exists(target)) << label;
    }
    EXPECT_FALSE(SaveGifAsJpeg(Wide(home.Path() / "absent.gif"), Wide(home.Path() / "a.jpg")));
    WriteFile(home.Path() / "in.gif", gif);
    EXPECT_FALSE(SaveGifAsJpeg(Wide(home.Path() / "in.gif"), Wide(home.Path() / "no" / "a.jpg")));
    EXPECT_EQ(ListFolder(home.Path()), "in.gif");
}

// A GIF whose header claims the size and whose one frame is a single pixel.
std::string ClaimingGif(int width, int height)
{
    std::string gif = "GIF89a";
    for (int value : {width, height})
        gif += {char(value & 0xFF), char(value >> 8)};
    gif += std::string("\x80\0\0\x20\x50\xC0\xFF\xFF\xFF", 9);
    gif += std::string("\x2C\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0\x3B", 16);
    return gif;
}

TEST(SaveGifAsJpeg, APictureOverTheBudgetIsLeftAsItIsAndNeverDecoded)
{
    TempHome home;
    const fs::path html = home.Path() / "book.html";
    const size_t peakBefore = PeakMemoryBytes();
    // 7072 x 7071 is the first square-ish size over 50 megapixels.
    for (auto [width, height] : {std::pair{20000, 20000}, {65535, 65535}, {7072, 7071}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        WriteFile(home.Path() / "huge.gif", ClaimingGif(width, height));
        WriteFile(html, "<img src=\"huge.gif\">");
        EXPECT_EQ(FixupHtmlImages(Wide(html)), Wide(home.Path() / "new_book.html"));
        EXPECT_EQ(ListFolder(home.Path()), "book.html huge.gif new_book.html");
        EXPECT_FALSE(GifToJpeg(ClaimingGif(width, height)));
    }
    // A claim is never taken at its word: nothing near the size of the
    // smallest of these pictures (150 MB) was ever set aside.
    EXPECT_LT(PeakMemoryBytes() - peakBefore, size_t(64) << 20);
    // The same header with a size within the budget is an ordinary picture.
    EXPECT_TRUE(GifToJpeg(ClaimingGif(64, 48)));
}

class FixupHtmlImagesTest : public ::testing::Test
{
protected:
    fs::path Html(const char *name = "book.html") const { return m_folder / name; }
    const fs::path &Folder() const { return m_folder; }

private:
    TempHome m_home;
    fs::path m_folder = m_home.Path() / "html";
};

TEST_F(FixupHtmlImagesTest, WritesTheNewFileBesideTheOldAndAJpegBesideEachGif)
{
    const std::string html = "<html><body>\n"
                             "<img src=\"images/pic.gif\">\n"
                             "<img src=\"pic.gif\"><img src=\"images/pic.gif\">\n"
                             "<img src=\"a.gif.d/pic.gif\">\n"
                             "<img src=\"images/broken.gif\"><img src=\"images/absent.gif\">\n"
                             "<img src=\"images/photo.png\">\n"
                             "</body></html>\n";
    WriteFile(Html(), html);
    for (const char *name : {"images/pic.gif", "pic.gif", "a.gif.d/pic.gif"})
        WriteFile(Folder() / name, SmallGif());
    WriteFile(Folder() / "images" / "broken.gif", Damaged(SmallGif()));

    EXPECT_EQ(FixupHtmlImages(Wide(Html())), Wide(Html("new_book.html")));

    EXPECT_EQ(ReadFile(Html()), html);
    const std::string expected =
        "<html><body>\n"
        "<img src=\"images/__pic.jpg\">\n"
        "<img src=\"__pic.jpg\"><img src=\"images/__pic.jpg\">\n"
        "<img src=\"a.jpg.d/__pic.jpg\">\n"
        "<img src=\"images/__broken.jpg\"><img src=\"images/__absent.jpg\">\n"
        "<img src=\"images/photo.png\">\n"
        "</body></html>\n";
    EXPECT_EQ(ReadFile(Html("new_book.html")), AsWritten(expected));
    // No copy for the damaged GIF, nor where the target folder would be a.jpg.d.
    EXPECT_EQ(ListFolder(Folder()), "__pic.jpg a.gif.d book.html images new_book.html pic.gif");
    EXPECT_EQ(ListFolder(Folder() / "images"), "__pic.jpg broken.gif pic.gif");
    EXPECT_EQ(ListFolder(Folder() / "a.gif.d"), "pic.gif");
    for (const fs::path &jpeg : {Folder() / "__pic.jpg", Folder() / "images" / "__pic.jpg"}) {
        const std::optional<Picture> picture = ReadJpeg(jpeg);
        ASSERT_TRUE(picture) << jpeg;
        EXPECT_EQ(picture->width, 2);
        EXPECT_EQ(picture->height, 2);
    }
}

// The pictures of a book are converted side by side; each JPEG is the one that
// converting it alone gives, and a picture that fails leaves the others right.
TEST_F(FixupHtmlImagesTest, PicturesSideBySideComeOutAsOneAtATime)
{
    std::string html;
    std::vector<std::pair<std::string, std::string>> made; // the picture's name, its GIF
    for (int i = 0; i < 24; ++i) {
        // Sizes and colours differ, so that no two JPEGs could stand in for each other.
        const int width = 8 + 3 * i;
        const int height = 5 + 2 * i;
        std::vector<uint8_t> pixels(size_t(width * height));
        for (size_t p = 0; p < pixels.size(); ++p)
            pixels[p] = uint8_t((p / size_t(1 + i % 5) + size_t(i)) % 4);
        const std::string gif = MakeGif(width, height, kPalette, pixels, i % 3 == 0 ? 0 : -1);
        const std::string name = "p" + std::to_string(i);
        WriteFile(Folder() / "images" / (name + ".gif"), gif);
        html += "<img src=\"images/" + name + ".gif\">\n";
        made.emplace_back(name, gif);
    }
    // Among them: a damaged picture, a missing one, and pictures named twice
    // (once with each separator), whose copies are one file.
    WriteFile(Folder() / "images" / "broken.gif", Damaged(SmallGif()));
    html += "<img src=\"images/broken.gif\"><img src=\"images/absent.gif\">\n"
            "<img src=\"images/p3.gif\"><img src=\"images\\p5.GIF\">\n";
    WriteFile(Html(), html);

    FixupHtmlImages(Wide(Html()));

    // Nothing else: no copy of the damaged picture, none twice.
    std::set<std::string> names = {"broken.gif"};
    for (const auto &[name, gif] : made) {
        const std::optional<std::string> alone = GifToJpeg(gif);
        ASSERT_TRUE(alone);
        EXPECT_EQ(ReadFile(Folder() / "images" / ("__" + name + ".jpg")), *alone) << name;
        names.insert({name + ".gif", "__" + name + ".jpg"});
    }
    std::string expected;
    for (const std::string &name : names)
        expected += (expected.empty() ? "" : " ") + name;
    EXPECT_EQ(ListFolder(Folder() / "images"), expected);
}

// A stop starts no further picture; those under way end, and no new HTML is written.
TEST_F(FixupHtmlImagesTest, AStopStartsNoFurtherPictureAndWritesNoHtml)
{
    std::string html;
    constexpr int kPictures = 40;
    for (int i = 0; i < kPictures; ++i) {
        WriteFile(Folder() / "images" / ("p" + std::to_string(i) + ".gif"), SmallGif());
        html += "<img src=\"images/p" + std::to_string(i) + ".gif\">\n";
    }
    WriteFile(Html(), html);
    // Asked before each picture: the stop comes after the third question.
    std::atomic<int> asked{0};
    const std::wstring fixed = FixupHtmlImages(Wide(Html()), [&] { return ++asked > 3; });
    EXPECT_FALSE(fs::exists(fs::path(fixed)));
    size_t copies = 0;
    for (const auto &entry : fs::directory_iterator(Folder() / "images"))
        copies += entry.path().extension() == ".jpg";
    // At most the pictures started before the stop.
    EXPECT_LE(copies, 3u);
}

// A picture of 49 megapixels takes seconds to convert; a stop that comes while it is under
// way ends it there, and it leaves no copy.
TEST_F(FixupHtmlImagesTest, AStopDuringALargePictureEndsItUnwritten)
{
    const std::string large = ClaimingGif(7000, 7000);
    WriteFile(Folder() / "images" / "large.gif", large);
    WriteFile(Html(), "<img src=\"images/large.gif\">");
    // The first question comes before the picture is started; a stop at the second is one
    // that comes while it is converted.
    for (const int stopAt : {2, 10, 1000}) {
        SCOPED_TRACE(stopAt);
        std::atomic<int> asked{0};
        const std::wstring fixed = FixupHtmlImages(Wide(Html()), [&] { return ++asked >= stopAt; });
        EXPECT_FALSE(fs::exists(fs::path(fixed)));
        EXPECT_EQ(ListFolder(Folder() / "images"), "large.gif");
        // Once stopped, the picture asks no more; the new HTML is asked about once.
        EXPECT_EQ(asked, stopAt + 1);
    }
    // Left alone, the same picture converts.
    EXPECT_TRUE(GifToJpeg(large, [] { return false; }));
}

TEST_F(FixupHtmlImagesTest, FindsTheGifWhateverTheCaseOfItsName)
{
    for (const char *onDisk : {"PIC.GIF", "PIC.gif", "pic.gif", "Pic.Gif"}) {
        fs::remove_all(Folder());
        WriteFile(Html(), R"(<img src="images/PIC.GIF">)");
        WriteFile(Folder() / "images" / onDisk, SmallGif());

        FixupHtmlImages(Wide(Html()));

        EXPECT_EQ(ReadFile(Html("new_book.html")), R"(<img src="images/__PIC.jpg">)") << onDisk;
        EXPECT_TRUE(ReadJpeg(Folder() / "images" / "__PIC.jpg")) << onDisk;
    }
}

TEST_F(FixupHtmlImagesTest, LineEndsAreThoseOfATextFileOnWindowsAndKeptElsewhere)
{
    WriteFile(Html(), "<p>a</p>\n<p>b</p>\r\n\r<img src=\"x.png\">\n");

    FixupHtmlImages(Wide(Html()));

#ifdef _WIN32
    EXPECT_EQ(ReadFile(Html("new_book.html")), "<p>a</p>\r\n<p>b</p>\r\n\r<img src=\"x.png\">\r\n");
#else
    EXPECT_EQ(ReadFile(Html("new_book.html")), "<p>a</p>\n<p>b</p>\r\n\r<img src=\"x.png\">\n");
#endif
}

TEST_F(FixupHtmlImagesTest, UnreadableInputGivesTheNewPathButNoFile)
{
    fs::create_directories(Folder());

    EXPECT_EQ(FixupHtmlImages(Wide(Html("absent.html"))), Wide(Html("new_absent.html")));
    EXPECT_EQ(ListFolder(Folder()), "");
}

} // namespace

TEST_F(FixupHtmlImagesTest, MakesNoCopyOutsideTheHtmlFolder)
{
    // GIFs beside the HTML folder, which a value from the book tries to reach.
    const fs::path outside = Folder().parent_path();
    WriteFile(outside / "up.gif", SmallGif());
    const std::string absolute = (outside / "abs.gif").generic_string();
    WriteFile(outside / "abs.gif", SmallGif());
    WriteFile(Html(), "<img src=\"../up.gif\"><img src=\"images\\..\\..\\up.gif\">"
                      "<img src=\"" +
                          absolute + "\">");

    FixupHtmlImages(Wide(Html()));

    EXPECT_EQ(ListFolder(outside), "abs.gif html up.gif");
    EXPECT_EQ(ListFolder(Folder()), "book.html new_book.html");
}
