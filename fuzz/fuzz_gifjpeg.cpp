// The GIF-to-JPEG step, which runs inside the converting program itself.
#include "gifjpeg.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    GifToJpeg(std::string_view(reinterpret_cast<const char *>(data), size));
    return 0;
}
