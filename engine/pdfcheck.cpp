/*
 * Checks a PDF from its end backwards, as a reader would open it. PdfIsWhole finds the last
 * "startxref", reads the offset after it and passes the place it leads to on to TableIsWhole or
 * StreamIsWhole. Both use ObjectStartsAt to confirm that an object begins at a given offset.
 * Reader does the tokenizing over a view of the caller's bytes, so those must outlive it.
 */
#include "pdfcheck.h"

#include "platform.h"

#include <cstdint>
#include <optional>

namespace {

// A writer puts "startxref", its number and "%%EOF" in the last few hundred bytes.
constexpr size_t kTailBytes = 1024;

bool IsSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads the text from `at` on, one token at a time.
class Reader
{
public:
    // The position must not lie past the end of the bytes, because substr throws there; the
    // callers check an offset before they build a reader on it.
    Reader(std::string_view bytes, size_t at) : m_bytes(bytes), m_at(at) {}

    void SkipSpace()
    {
        while (m_at < m_bytes.size() && IsSpace(m_bytes[m_at]))
            ++m_at;
    }
    // A decimal number of at most 18 digits.
    std::optional<uint64_t> Number()
    {
        SkipSpace();
        uint64_t value = 0;
        const size_t start = m_at;
        // Eighteen digits stay below 10^18, so the value cannot overflow 64 bits. Further digits
        // are left for the next read.
        while (m_at < m_bytes.size() && IsDigit(m_bytes[m_at]) && m_at - start < 18)
            value = value * 10 + uint64_t(m_bytes[m_at++] - '0');
        if (m_at == start)
            return std::nullopt;
        return value;
    }
    bool Word(std::string_view word)
    {
        // A failed match still skips the white space but leaves the word, so the caller can try
        // another token at the same place.
        SkipSpace();
        if (m_bytes.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }
    size_t At() const { return m_at; }
    void Skip(size_t count) { m_at += count; }

private:
    std::string_view m_bytes;
    size_t m_at;
};

// "<number> <generation> obj" at the offset.
bool ObjectStartsAt(std::string_view bytes, uint64_t offset, std::optional<uint64_t> number)
{
    if (offset >= bytes.size())
        return false;
    Reader reader(bytes, size_t(offset));
    const auto found = reader.Number();
    // The order of the reads matters, as each moves the reader on: "12 0 obj" yields 12, then the
    // generation, then the word. A generation of 0 passes, since the test is whether a number was
    // there.
    return found && (!number || *found == *number) && reader.Number() && reader.Word("obj");
}

bool TableIsWhole(std::string_view bytes, size_t at)
{
    Reader reader(bytes, at);
    reader.Word("xref");
    // Subsections of "first count" and count entries of 20 bytes each, then the trailer.
    for (;;) {
        reader.SkipSpace();
        if (reader.Word("trailer"))
            break;
        const auto first = reader.Number();
        const auto count = reader.Number();
        if (!first || !count)
            return false;
        reader.SkipSpace();
        // Dividing the bytes left avoids the overflow that multiplying a huge count could cause:
        // 1000 bytes hold at most 50 entries. It also keeps every Skip(20) below within the bytes.
        if (*count > (bytes.size() - reader.At()) / 20)
            return false;
        for (uint64_t i = 0; i < *count; ++i) {
            const std::string_view entry = bytes.substr(reader.At(), 20);
            // Ten digits, a space, five digits and a space put the type letter at index 17: "n"
            // for an object in use, "f" for a free one, which has no place to check.
            if (entry.size() < 18 || (entry[17] != 'n' && entry[17] != 'f'))
                return false;
            if (entry[17] == 'n') {
                Reader fields(entry, 0);
                const auto offset = fields.Number();
                // Entries are numbered on from the subsection's first: "3 2" lists objects 3 and
                // 4.
                if (!offset || !ObjectStartsAt(bytes, *offset, *first + i))
                    return false;
            }
            reader.Skip(20);
        }
    }
    const size_t trailer = reader.At();
    const size_t end = bytes.find(">>", trailer);
    return end != std::string_view::npos &&
           bytes.substr(trailer, end - trailer).find("/Root") != std::string_view::npos;
}

// The stream is an object itself, and its number is not known beforehand, so any number will do.
// The entries inside it are not checked.
bool StreamIsWhole(std::string_view bytes, size_t at)
{
    if (!ObjectStartsAt(bytes, at, std::nullopt))
        return false;
    const size_t stream = bytes.find("stream", at);
    if (stream == std::string_view::npos)
        return false;
    const std::string_view dictionary = bytes.substr(at, stream - at);
    return dictionary.find("/XRef") != std::string_view::npos &&
           dictionary.find("/Root") != std::string_view::npos &&
           bytes.find("endstream", stream) != std::string_view::npos;
}

} // namespace

bool PdfIsWhole(std::string_view bytes)
{
    if (!bytes.starts_with("%PDF-"))
        return false;
    // In a file of 5000 bytes the mark must lie at 3976 or later; a file of up to 1024 bytes is
    // all tail.
    const size_t tail = bytes.size() > kTailBytes ? bytes.size() - kTailBytes : 0;
    // The last mark counts, because an update appended to a PDF adds its own after the older ones.
    const size_t mark = bytes.rfind("startxref");
    if (mark == std::string_view::npos || mark < tail)
        return false;
    Reader reader(bytes, mark + 9);
    const auto offset = reader.Number();
    if (!offset || !reader.Word("%%EOF") || *offset >= bytes.size())
        return false;
    Reader at(bytes, size_t(*offset));
    at.SkipSpace();
    if (bytes.substr(at.At(), 4) == "xref")
        return TableIsWhole(bytes, at.At());
    return StreamIsWhole(bytes, at.At());
}

bool PdfFileIsWhole(const std::wstring &path)
{
    const auto bytes = platform::ReadWholeFile(path);
    return bytes && PdfIsWhole(*bytes);
}
