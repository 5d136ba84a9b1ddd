// The cleaning of a book's HTML: whatever comes in, what goes out may load
// nothing from outside the book. Long flows are then cut into groups as the
// book's HTML is; that loses no text.
#include "booktoc.h"
#include "flowgroups.h"
#include "htmlsanitizer.h"
#include "urlpolicy.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view html(reinterpret_cast<const char *>(data), size);
    const std::string clean = m2h::sanitizeHtml(html, [](const std::string &href) {
        return m2h::isDangerousLink(href) ? std::string() : href;
    });
    // Cleaning what is clean changes nothing more.
    if (m2h::sanitizeHtml(clean, [](const std::string &href) { return href; }) != clean)
        std::abort();
    if (m2h::plainText(m2h::groupLongFlows(clean, 1)) != m2h::plainText(clean))
        std::abort();
    m2h::decodeEntities(html);
    return 0;
}
