// The GIF-to-JPEG step: a book's HTML with 36 GIF pictures of 800 x 600 (made
// by ImageMagick's convert) through FixupHtmlImages, which converts them side
// by side, against converting the same pictures one after another. Prints the
// medians of paired runs and the ratio. Then how soon a stop ends the step
// while 30 pictures of 49 megapixels are converted, against the time one such
// picture takes (what a stop between pictures only would wait for).
//   bench_pictures [runs]
#include "benchstats.h"
#include "gifjpeg.h"
#include "htmlfixup.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kPictures = 36;

std::wstring Wide(const fs::path &path)
{
    const std::string narrow = path.string();
    return std::wstring(narrow.begin(), narrow.end());
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// How soon a stop ends the step while large pictures are converted.
void StopDuringLargePictures(const fs::path &work, int runs)
{
    // A header claiming 7000 x 7000 and one pixel of picture: the decoder and the encoder
    // still go over every pixel of the canvas.
    std::string large = "GIF89a";
    for (int value : {7000, 7000})
        large += {char(value & 0xFF), char(value >> 8)};
    large += std::string("\x80\0\0\x20\x50\xC0\xFF\xFF\xFF", 9);
    large += std::string("\x2C\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0\x3B", 16);
    std::ofstream largeHtml(work / "large.html");
    for (int i = 0; i < 30; ++i) {
        const std::string name = "images/large" + std::to_string(i) + ".gif";
        std::ofstream(work / name, std::ios::binary) << large;
        largeHtml << "<p><img src=\"" << name << "\"></p>\n";
    }
    largeHtml.close();
    const double onePicture = MedianMs(runs, [&] { GifToJpeg(large); });
    std::vector<double> stopMs;
    for (int i = 0; i < runs; ++i) {
        std::atomic<bool> stop{false};
        std::chrono::steady_clock::time_point stoppedAt;
        std::thread step(
            [&] { FixupHtmlImages(Wide(work / "large.html"), [&] { return stop.load(); }); });
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        stoppedAt = std::chrono::steady_clock::now();
        stop = true;
        step.join();
        stopMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stoppedAt)
                .count());
    }
    std::printf("30 GIF pictures of 7000 x 7000, medians of %d runs\n", runs);
    std::printf("one picture alone   %8.0f ms\n", onePicture);
    std::printf("stop to the end     %8.0f ms\n", Median(stopMs));
    std::printf("one picture against a stop: ratio %.1f\n", onePicture / Median(stopMs));
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path work =
        fs::temp_directory_path() / ("tarnwick-bench-pictures-" + std::to_string(getpid()));
    fs::create_directories(work / "images");
    StopDuringLargePictures(work, runs);
    std::ofstream html(work / "book.html");
    for (int i = 0; i < kPictures; ++i) {
        const std::string name = "images/p" + std::to_string(i) + ".gif";
        const std::string make = "convert -seed " + std::to_string(i + 1) +
                                 " -size 800x600 plasma: '" + (work / name).string() + "'";
        if (std::system(make.c_str()) != 0) {
            std::fprintf(stderr, "bench_pictures needs ImageMagick's convert\n");
            fs::remove_all(work);
            return 1;
        }
        html << "<p><img src=\"" << name << "\"></p>\n";
    }
    html.close();

    const auto pool = [&] { FixupHtmlImages(Wide(work / "book.html")); };
    const auto oneByOne = [&] {
        for (int i = 0; i < kPictures; ++i) {
            const fs::path gif = work / "images" / ("p" + std::to_string(i) + ".gif");
            SaveGifAsJpeg(Wide(gif), Wide(work / "images" / ("__p" + std::to_string(i) + ".jpg")));
        }
    };
    std::vector<double> poolMs;
    std::vector<double> oneMs;
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        poolMs.push_back(MedianMs(1, pool));
        oneMs.push_back(MedianMs(1, oneByOne));
        ratios.push_back(oneMs.back() / poolMs.back());
    }
    std::printf("%d GIF pictures of 800 x 600, medians of %d paired runs\n", kPictures, runs);
    std::printf("one after another   %8.0f ms\n", Median(oneMs));
    std::printf("side by side        %8.0f ms\n", Median(poolMs));
    std::printf("one after another against side by side: ratio %.2f\n", Median(ratios));

    fs::remove_all(work);
}
