// The GIF-to-JPEG step: a book's HTML with 36 GIF pictures of 800 x 600 (made
// by ImageMagick's convert) through FixupHtmlImages, which converts them side
// by side, against converting the same pictures one after another. Prints the
// medians of paired runs and the ratio.
//   bench_pictures [runs]
#include "benchstats.h"
#include "gifjpeg.h"
#include "htmlfixup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kPictures = 36;

std::wstring Wide(const fs::path &path)
{
    const std::string narrow = path.string();
    return std::wstring(narrow.begin(), narrow.end());
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path work =
        fs::temp_directory_path() / ("tarnwick-bench-pictures-" + std::to_string(getpid()));
    fs::create_directories(work / "images");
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
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("%d GIF pictures of 800 x 600, medians of %d paired runs\n", kPictures, runs);
    std::printf("one after another   %8.0f ms\n", median(oneMs));
    std::printf("side by side        %8.0f ms\n", median(poolMs));
    std::printf("one after another against side by side: ratio %.2f\n", median(ratios));
    fs::remove_all(work);
}
