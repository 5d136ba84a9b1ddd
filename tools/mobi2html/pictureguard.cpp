#include "pictureguard.h"

#include "htmlsanitizer.h"
#include "htmltokens.h"
#include "picturelimits.h"
#include "picturescale.h"
#include "textcodec.h"
#include "urlpolicy.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

namespace m2h {

namespace {

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == ':';
}

uint32_t byteAt(std::string_view data, size_t at)
{
    return static_cast<unsigned char>(data[at]);
}

uint32_t bigEndian(std::string_view data, size_t at, size_t bytes)
{
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
        value = value << 8 | byteAt(data, at + i);
    return value;
}

uint32_t littleEndian(std::string_view data, size_t at, size_t bytes)
{
    uint32_t value = 0;
    for (size_t i = bytes; i-- > 0;)
        value = value << 8 | byteAt(data, at + i);
    return value;
}

// The first frame's size as a JPEG's start-of-frame marker gives it.
std::optional<std::pair<uint32_t, uint32_t>> jpegSize(std::string_view data)
{
    size_t at = 2;
    while (at + 9 <= data.size() && byteAt(data, at) == 0xFF) {
        const uint32_t marker = byteAt(data, at + 1);
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame)
            return std::pair(bigEndian(data, at + 7, 2), bigEndian(data, at + 5, 2));
        at += 2 + bigEndian(data, at + 2, 2);
    }
    return std::nullopt;
}

// Where an SVG document's outermost element starts, if the data is one: past the XML
// declaration, comments and doctype, the first element is <svg>.
size_t svgStart(std::string_view data)
{
    size_t at = 0;
    while (true) {
        at = data.find('<', at);
        if (at == std::string_view::npos || at + 1 >= data.size())
            return std::string_view::npos;
        if (data[at + 1] != '?' && data[at + 1] != '!')
            break;
        const size_t end = data.substr(at, 4) == "<!--" ? data.find("-->", at) : data.find('>', at);
        if (end == std::string_view::npos)
            return std::string_view::npos;
        at = end + 1;
    }
    for (const std::string_view name : {"svg", "svg:svg"}) {
        const size_t after = at + 1 + name.size();
        if (data.substr(at + 1, name.size()) == name &&
            (after == data.size() || !isNameChar(data[after])))
            return at;
    }
    return std::string_view::npos;
}

// A length in CSS pixels: a number with an absolute unit or none. Nothing for percentages
// and what cannot be read, which claim no size of their own.
std::optional<double> cssPixels(std::string_view text)
{
    const std::string value(text);
    char *end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    if (end == value.c_str() || !std::isfinite(number) || number < 0)
        return std::nullopt;
    std::string unit = toLower(std::string_view(end));
    while (!unit.empty() && unit.back() == ' ')
        unit.pop_back();
    static constexpr std::pair<std::string_view, double> kUnits[] = {
        {"", 1},           {"px", 1},         {"in", 96}, {"cm", 96 / 2.54}, {"mm", 96 / 25.4},
        {"q", 96 / 101.6}, {"pt", 96.0 / 72}, {"pc", 16}, {"em", 16},        {"ex", 8}};
    for (const auto &[name, factor] : kUnits) {
        if (unit == name)
            return number * factor;
    }
    return std::nullopt;
}

// The size an SVG document claims: its width and height, one of them from the other and the
// view box's proportions if only one is given.
std::optional<std::pair<uint32_t, uint32_t>> svgSize(std::string_view data)
{
    // Read as the sanitizer reads it, and so as what is written of it.
    const std::string svg = sanitizeHtml(data);
    HtmlTokens tokens(svg);
    HtmlToken token;
    if (!tokens.next(token) || token.kind != HtmlToken::StartTag)
        return std::nullopt;
    const auto length = [&](const char *name) -> std::optional<double> {
        const std::string *value = token.attribute(name);
        return value ? cssPixels(*value) : std::nullopt;
    };
    std::optional<double> width = length("width");
    std::optional<double> height = length("height");
    if (const std::string *viewBox = token.attribute("viewbox"); viewBox && (width || height)) {
        double box[4] = {};
        std::string numbers = *viewBox;
        std::replace(numbers.begin(), numbers.end(), ',', ' ');
        const char *at = numbers.c_str();
        int read = 0;
        for (char *next = nullptr; read < 4; ++read, at = next) {
            box[read] = std::strtod(at, &next);
            if (next == at)
                break;
        }
        if (read == 4 && box[2] > 0 && box[3] > 0) {
            if (!height)
                height = *width * box[3] / box[2];
            if (!width)
                width = *height * box[2] / box[3];
        }
    }
    if (!width || !height)
        return std::nullopt;
    // Beyond any limit either way; kept within the type.
    const auto pixels = [](double length) {
        return uint32_t(std::min(std::ceil(length), double(UINT32_MAX)));
    };
    return std::pair(pixels(*width), pixels(*height));
}

// How many pixels a picture of this size holds, however large its sides.
uint64_t area(const std::pair<uint32_t, uint32_t> &size)
{
    return uint64_t(size.first) * size.second;
}

// The size a picture's header claims, for the kinds the renderer shows; nothing for other
// files. Only the header is read: the claim is what a decoder would allocate for.
std::optional<std::pair<uint32_t, uint32_t>> claimedSize(std::string_view data)
{
    if (data.size() >= 24 && data.starts_with("\x89PNG\r\n\x1a\n"))
        return std::pair(bigEndian(data, 16, 4), bigEndian(data, 20, 4));
    if (data.size() >= 10 && (data.starts_with("GIF87a") || data.starts_with("GIF89a")))
        return std::pair(littleEndian(data, 6, 2), littleEndian(data, 8, 2));
    if (data.size() >= 4 && data.starts_with("\xFF\xD8"))
        return jpegSize(data);
    if (const size_t svg = svgStart(data); svg != std::string_view::npos)
        return svgSize(data.substr(svg));
    if (data.size() >= 26 && data.starts_with("BM")) {
        // The height is negative for pictures stored top-down.
        const auto height = static_cast<int32_t>(littleEndian(data, 22, 4));
        return std::pair(littleEndian(data, 18, 4),
                         uint32_t(height < 0 ? -int64_t(height) : int64_t(height)));
    }
    return std::nullopt;
}

bool isBitmap(std::string_view data)
{
    return data.starts_with("\x89PNG") || data.starts_with("GIF8") ||
           data.starts_with("\xFF\xD8") || data.starts_with("BM");
}

// The most pixels each of the pictures may keep so that together they come to `budget`: the
// smaller ones keep all of theirs, the larger all get the same share of what is left.
uint64_t evenShare(std::vector<uint64_t> pixels, uint64_t budget)
{
    std::sort(pixels.begin(), pixels.end());
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint64_t share = budget / (pixels.size() - i);
        if (pixels[i] > share)
            return std::max<uint64_t>(share, 1);
        budget -= pixels[i];
    }
    return UINT64_MAX;
}

// A name for a picture whose kind changed: its own with the new extension, unless the book
// has a file of that name already.
std::string freeName(std::string_view name, const std::string &extension,
                     const std::set<std::string, std::less<>> &taken)
{
    const size_t dot = name.rfind('.');
    const std::string stem(name.substr(0, dot));
    std::string candidate = stem + '.' + extension;
    for (int n = 1; taken.contains(candidate); ++n)
        candidate = stem + '-' + std::to_string(n) + '.' + extension;
    return candidate;
}

} // namespace

void PictureGuard::plan(const std::vector<BookFile> &files)
{
    struct Kept
    {
        const BookFile *file;
        uint32_t width;
        uint64_t pixels;
    };
    std::vector<Kept> bitmaps;
    uint64_t fixed = 0; // what cannot be scaled
    std::set<std::string, std::less<>> names;
    for (const BookFile &file : files) {
        names.insert(file.name);
        const auto size = claimedSize(file.data);
        if (!size || !admit(file.data, file.name))
            continue;
        const uint64_t pixels = area(*size);
        if (isBitmap(file.data))
            bitmaps.push_back({&file, size->first, pixels});
        else
            fixed += pixels;
    }

    std::vector<uint64_t> pixels;
    for (const Kept &kept : bitmaps)
        pixels.push_back(kept.pixels);
    const uint64_t share =
        evenShare(std::move(pixels), m_renderedBudget > fixed ? m_renderedBudget - fixed : 0);
    m_rendered = fixed;
    for (const Kept &kept : bitmaps) {
        if (kept.pixels <= share) {
            m_rendered += kept.pixels;
            continue;
        }
        std::optional<ScaledPicture> scaled = scalePicture(kept.file->data, share);
        if (!scaled) {
            m_leftOut.emplace(kept.file->name);
            continue;
        }
        m_rendered += share;
        BookFile smaller{kept.file->name, std::move(scaled->data), false};
        if (!scaled->extension.empty()) {
            smaller.name = freeName(kept.file->name, scaled->extension, names);
            names.insert(smaller.name);
        }
        m_shownWidth.emplace(kept.file->name, kept.width);
        m_smaller.emplace(kept.file->name, std::move(smaller));
    }
}

const BookFile *PictureGuard::smaller(std::string_view name) const
{
    const auto found = m_smaller.find(name);
    return found == m_smaller.end() ? nullptr : &found->second;
}

bool PictureGuard::admit(std::string_view data, std::string_view name)
{
    const auto size = claimedSize(data);
    if (!size)
        return true;
    const uint64_t pixels = area(*size);
    if (pixels > picturelimits::kMaxPicturePixels ||
        m_claimed + pixels > picturelimits::kBookPicturePixels) {
        if (!name.empty())
            m_leftOut.emplace(name);
        return false;
    }
    m_claimed += pixels;
    return true;
}

std::optional<std::string> PictureGuard::address(std::string_view url)
{
    if (m_leftOut.contains(url))
        return std::nullopt;
    if (const auto found = m_smaller.find(url); found != m_smaller.end())
        return found->second.name;
    const std::optional<std::string> content = dataUrlContent(url);
    if (!content)
        return std::string(url);
    // A picture in the markup is not scaled: it is kept only while the renderer's share
    // still holds it.
    const auto size = claimedSize(*content);
    const uint64_t pixels = size ? area(*size) : 0;
    if (m_rendered + pixels > m_renderedBudget || !admit(*content))
        return std::nullopt;
    m_rendered += pixels;
    return std::string(url);
}

std::optional<uint32_t> PictureGuard::shownWidth(std::string_view url) const
{
    const auto found = m_shownWidth.find(url);
    return found == m_shownWidth.end() ? std::nullopt : std::optional(found->second);
}

} // namespace m2h
