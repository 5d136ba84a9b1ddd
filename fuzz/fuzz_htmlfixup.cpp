// The picture fix-up's rewriting of the HTML between the two tools.
#include "htmlfixup.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string html(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> gifs;
    RewriteGifReferences(html, gifs);
    // Only GIFs are listed, as the book spells them (".GIF" as ".gif").
    for (const std::string &gif : gifs) {
        if (gif.find(".gif") == std::string::npos)
            std::abort();
        PrefixFileName(gif);
    }
    return 0;
}
