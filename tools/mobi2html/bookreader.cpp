#include "bookreader.h"

#include "booktoc.h"
#include "textcodec.h"
#include "toolreason.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mobi.h>
#include <optional>
#include <string_view>

namespace m2h {

namespace {

struct MobiDataDeleter
{
    void operator()(MOBIData *m) const { mobi_free(m); }
};
struct MobiRawmlDeleter
{
    void operator()(MOBIRawml *r) const { mobi_free_rawml(r); }
};
struct MallocDeleter
{
    void operator()(void *p) const { std::free(p); }
};

using MobiDataPtr = std::unique_ptr<MOBIData, MobiDataDeleter>;
using MobiRawmlPtr = std::unique_ptr<MOBIRawml, MobiRawmlDeleter>;

std::string takeString(char *owned)
{
    const std::unique_ptr<char, MallocDeleter> guard(owned);
    return owned ? toUtf8(owned) : std::string();
}

std::string partText(const MOBIPart *part)
{
    if (!part->data || part->size == 0)
        return {};
    return std::string(reinterpret_cast<const char *>(part->data), part->size);
}

// Names follow libmobi's own ("resource00001.jpg"), which its rebuilt markup already uses.
std::string fileName(const char *stem, size_t uid, MOBIFiletype type)
{
    const MOBIFileMeta meta = mobi_get_filemeta_by_type(type);
    std::string extension;
    for (const char *c = meta.extension; *c && extension.size() < sizeof meta.extension; ++c) {
        if ((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9'))
            extension += *c;
    }
    if (extension.empty())
        extension = "bin";
    char number[32];
    std::snprintf(number, sizeof number, "%05zu", uid);
    return std::string(stem) + number + "." + extension;
}

bool isPicture(MOBIFiletype type)
{
    return type == T_JPG || type == T_GIF || type == T_PNG || type == T_BMP;
}

void collectResources(const MOBIRawml *rawml, Book &book)
{
    for (MOBIPart *res = rawml->resources; res; res = res->next) {
        if (!res->data || res->size == 0)
            continue;
        if (isPicture(res->type) || res->type == T_TTF || res->type == T_OTF) {
            book.files.push_back({fileName("resource", res->uid, res->type), partText(res), false});
        } else if (res->type == T_FONT) {
            // Fonts may be stored obfuscated; a font that cannot be restored is left out.
            unsigned char *font = nullptr;
            size_t size = 0;
            if (mobi_decode_font_resource(&font, &size, res) == MOBI_SUCCESS && font) {
                const std::unique_ptr<unsigned char, MallocDeleter> guard(font);
                std::string data(reinterpret_cast<char *>(font), size);
                const MOBIFiletype type = data.starts_with("OTTO") ? T_OTF : T_TTF;
                book.files.push_back({fileName("resource", res->uid, type), data, false});
            }
        }
    }
}

enum class Signature { Mobipocket, Kfx, Other };

uint32_t littleEndian(const unsigned char *bytes, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// What a file's first bytes say it is. A Mobipocket book that libmobi cannot load is a damaged
// one. KFX comes as a container ("CONT", a small version number, a header at least as long as
// its fixed fields) or wrapped for DRM ("DRMION" between two marker bytes), often under an .azw
// name.
Signature fileSignature(const std::string &path)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return Signature::Other;
    unsigned char header[68] = {};
    const size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    const std::string_view bytes(reinterpret_cast<const char *>(header), got);
    constexpr char kDrmMark[] = {'\xea', 'D', 'R', 'M', 'I', 'O', 'N', '\xee'};
    constexpr uint32_t kContainerFixedFields = 18;
    if (bytes.starts_with(std::string_view(kDrmMark, sizeof kDrmMark)))
        return Signature::Kfx;
    if (bytes.starts_with("CONT") && got >= 10) {
        const uint32_t version = littleEndian(header + 4, 2);
        if ((version == 1 || version == 2) && littleEndian(header + 6, 4) >= kContainerFixedFields)
            return Signature::Kfx;
    }
    if (got == sizeof header &&
        (bytes.substr(60, 8) == "BOOKMOBI" || bytes.substr(60, 8) == "TEXtREAd"))
        return Signature::Mobipocket;
    return Signature::Other;
}

// The package document and table of contents that libmobi rebuilds beside the text.
void collectIndexes(const MOBIRawml *rawml, Book &book)
{
    for (MOBIPart *res = rawml->resources; res; res = res->next) {
        if (res->type == T_NCX && book.ncx.empty())
            book.ncx = toUtf8(partText(res));
        else if (res->type == T_OPF && book.opf.empty())
            book.opf = toUtf8(partText(res));
    }
}

// The value of a tag of an index entry, if it has one.
std::optional<uint32_t> tagValue(const MOBIIndexEntry &entry, size_t tag)
{
    for (size_t i = 0; i < entry.tags_count; ++i) {
        if (entry.tags[i].tagid == tag && entry.tags[i].tagvalues_count > 0)
            return entry.tags[i].tagvalues[0];
    }
    return std::nullopt;
}

// A string of an index's CNCX records: its length (a forward-encoded number), then its bytes
// in the index's encoding. The offset's upper half counts the records, the lower is inside one.
std::string cncxString(const MOBIIndx &index, uint32_t offset)
{
    const MOBIPdbRecord *record = index.cncx_record;
    for (uint32_t n = offset >> 16; n > 0 && record; --n)
        record = n < index.cncx_records_count ? record->next : nullptr;
    if (!record || !record->data)
        return {};
    size_t pos = offset & 0xFFFF;
    size_t length = 0;
    for (int bytes = 0; pos < record->size && bytes < 4; ++bytes) {
        const unsigned char c = record->data[pos++];
        length = length << 7 | (c & 0x7F);
        if (c & 0x80)
            break;
    }
    if (pos > record->size || length > record->size - pos)
        return {};
    const std::string_view text(reinterpret_cast<const char *>(record->data) + pos, length);
    return index.encoding == MOBI_CP1252 ? cp1252ToUtf8(text) : toUtf8(text);
}

// An old-format book's table of contents from its index: each entry's place in the text (tag 1),
// its title (tag 3), and its parent (tag 21) or else its level (tag 4), whose parent is then
// the last entry before it a level higher up.
std::vector<TocEntry> oldFormatToc(const MOBIRawml *rawml)
{
    constexpr size_t kPositionTag = 1;
    constexpr size_t kTitleTag = 3;
    constexpr size_t kLevelTag = 4;
    constexpr size_t kParentTag = 21;
    if (mobi_is_rawml_kf8(rawml) || !rawml->ncx || !rawml->ncx->cncx_record)
        return {};
    const MOBIIndx &index = *rawml->ncx;
    std::vector<TocEntry> entries;
    std::vector<int> parents;
    std::vector<int> entryOf(index.entries_count, -1); // index entry -> entry kept
    std::vector<int> lastAtLevel;                      // the latest entry of each level so far
    for (size_t i = 0; i < index.entries_count; ++i) {
        const MOBIIndexEntry &item = index.entries[i];
        const auto position = tagValue(item, kPositionTag);
        const auto title = tagValue(item, kTitleTag);
        if (!position || !title)
            continue;
        char href[32];
        std::snprintf(href, sizeof href, "part00000.html#%010u", unsigned(*position));
        const int self = int(entries.size());
        entries.push_back({1, plainText(escapeHtml(cncxString(index, *title))), href});
        int parent = -1;
        if (const auto named = tagValue(item, kParentTag)) {
            if (*named < i)
                parent = entryOf[*named];
        } else {
            const size_t depth =
                std::min<size_t>(tagValue(item, kLevelTag).value_or(0), lastAtLevel.size());
            if (depth > 0)
                parent = lastAtLevel[depth - 1];
            lastAtLevel.resize(depth);
            lastAtLevel.push_back(self);
        }
        parents.push_back(parent);
        entryOf[i] = self;
    }
    return nestToc(entries, parents);
}

// The cover picture named by the package document, if the book holds it.
std::string coverFile(const Book &book)
{
    const std::string stem = coverResource(book.opf);
    if (stem.empty())
        return {};
    for (const BookFile &file : book.files) {
        if (!file.isMarkup && file.name.starts_with(stem + "."))
            return file.name;
    }
    return {};
}

void collectFlows(const MOBIRawml *rawml, Book &book)
{
    // Flow 0 is the text itself, already rebuilt into the markup parts.
    for (MOBIPart *flow = rawml->flow; flow; flow = flow->next) {
        if (flow->uid == 0 || !flow->data)
            continue;
        if (flow->type == T_CSS)
            book.styles.push_back(
                {fileName("flow", flow->uid, flow->type), toUtf8(partText(flow))});
        else if (flow->type == T_SVG)
            book.files.push_back(
                {fileName("flow", flow->uid, flow->type), toUtf8(partText(flow)), true});
    }
}

} // namespace

std::string_view ReadError::code() const
{
    switch (kind) {
    case Unreadable:
        return toolreason::kUnreadable;
    case NotABook:
        return toolreason::kNotABook;
    case Encrypted:
        return toolreason::kEncrypted;
    case PrintReplica:
        return toolreason::kPrintReplica;
    case Kfx:
        return toolreason::kKfx;
    case Damaged:
        break;
    }
    return toolreason::kDamaged;
}

bool readBook(const std::string &path, Book &book, ReadError &error)
{
    const auto fail = [&error](ReadError::Kind kind, const char *message) {
        error = {kind, message};
        return false;
    };
    const Signature signature = fileSignature(path);
    if (signature == Signature::Kfx)
        return fail(ReadError::Kfx, "KFX books are not supported");
    MobiDataPtr m(mobi_init());
    if (!m)
        return fail(ReadError::Damaged, "out of memory");
    const MOBI_RET loaded = mobi_load_filename(m.get(), path.c_str());
    if (loaded == MOBI_FILE_NOT_FOUND)
        return fail(ReadError::Unreadable, "cannot open the file");
    if (loaded != MOBI_SUCCESS || !m->rh) {
        if (signature == Signature::Mobipocket)
            return fail(ReadError::Damaged, "the book is damaged and cannot be read");
        return fail(ReadError::NotABook, "not an e-book");
    }
    if (mobi_is_encrypted(m.get()))
        return fail(ReadError::Encrypted, "the book is encrypted (DRM); it cannot be converted");
    if (mobi_is_replica(m.get()))
        return fail(ReadError::PrintReplica, "print replica books are not supported");
    MobiRawmlPtr rawml(mobi_init_rawml(m.get()));
    if (!rawml)
        return fail(ReadError::Damaged, "out of memory");
    if (mobi_parse_rawml(rawml.get(), m.get()) != MOBI_SUCCESS)
        return fail(ReadError::Damaged, "the book is damaged and cannot be read");
    for (MOBIPart *part = rawml->markup; part; part = part->next) {
        if (part->type == T_HTML && part->data)
            book.parts.push_back(toUtf8(partText(part)));
    }
    if (book.parts.empty())
        return fail(ReadError::Damaged, "the book holds no text");
    collectFlows(rawml.get(), book);
    collectResources(rawml.get(), book);
    collectIndexes(rawml.get(), book);
    book.toc = oldFormatToc(rawml.get());
    book.cover = coverFile(book);

    book.title = takeString(mobi_meta_get_title(m.get()));
    if (book.title.empty()) {
        char fullname[1024] = {};
        if (mobi_get_fullname(m.get(), fullname, sizeof fullname - 1) == MOBI_SUCCESS)
            book.title = toUtf8(fullname);
    }
    book.author = takeString(mobi_meta_get_author(m.get()));
    book.language = takeString(mobi_meta_get_language(m.get()));
    return true;
}

} // namespace m2h
