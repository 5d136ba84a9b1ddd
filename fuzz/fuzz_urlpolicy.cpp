// The address policy: which addresses stay inside the book's folder.
#include "urlpolicy.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view url(reinterpret_cast<const char *>(data), size);
    m2h::isContainedUrl(url);
    m2h::isDangerousLink(url);
    // What the srcset filter keeps, it keeps again.
    const std::string kept = m2h::filterSrcset(url);
    if (m2h::filterSrcset(kept) != kept)
        std::abort();
    return 0;
}
