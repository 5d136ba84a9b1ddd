// The cleaning of a book's style sheets.
#include "csssanitizer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string clean =
        m2h::sanitizeCss(std::string_view(reinterpret_cast<const char *>(data), size));
    // Safe inside <style> as the cleaner promises: no way out of it.
    if (clean.find('<') != std::string::npos)
        std::abort();
    return 0;
}
