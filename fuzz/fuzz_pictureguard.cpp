// The picture guard reads the headers of whatever files a book brings, and the pictures its
// markup holds in data: addresses; no header or address may make it read past the data, and
// the book's budget holds however often a picture comes.
#include "pictureguard.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view file(reinterpret_cast<const char *>(data), size);
    m2h::PictureGuard guard;
    for (int i = 0; i < 8; ++i) {
        guard.admit(file);
        guard.address(file);
    }
    return 0;
}
