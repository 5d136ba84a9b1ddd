/*
 * Puts a subset tag in front of the names of embedded composite fonts, in place, in the open PDF.
 * nameFontSubsets walks the objects, derives one tag from a font's program and has tagName write
 * it at the three places that hold the name, so that they agree. Names that carry a tag already
 * keep it, so a second run changes nothing.
 */
#include "fontsubsets.h"

#include <qpdf/Buffer.hh>
#include <set>
#include <string>

namespace {

bool hasSubsetTag(const std::string &name)
{
    // "/ABCDEF+..."
    if (name.size() < 8 || name[7] != '+')
        return false;
    // Index 0 is the slash, so the capitals are at 1 to 6 and the plus sign at 7.
    for (size_t i = 1; i < 7; ++i) {
        if (name[i] < 'A' || name[i] > 'Z')
            return false;
    }
    return true;
}

// Six capitals from the font program, so that subsets of one font differ and a file always
// gets the same names.
std::string subsetTag(QPDFObjectHandle program)
{
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    const std::shared_ptr<Buffer> data = program.getStreamData();
    const unsigned char *bytes = data->getBuffer();
    for (size_t i = 0; i < data->getSize(); ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    std::string tag;
    // Takes base-26 digits, lowest first: a remainder of 0 gives A, 25 gives Z.
    for (int i = 0; i < 6; ++i, hash /= 26)
        tag += char('A' + hash % 26);
    return tag;
}

void tagName(QPDFObjectHandle dictionary, const char *key, const std::string &tag)
{
    // A missing key reads as null and stays missing. With the tag ABCDEF, "/Serif" becomes
    // "/ABCDEF+Serif".
    QPDFObjectHandle name = dictionary.getKey(key);
    if (name.isName() && !hasSubsetTag(name.getName()))
        dictionary.replaceKey(
            key, QPDFObjectHandle::newName("/" + tag + "+" + name.getName().substr(1)));
}

} // namespace

void nameFontSubsets(QPDF &pdf)
{
    std::set<QPDFObjGen> done;
    for (QPDFObjectHandle font : pdf.getAllObjects()) {
        if (!font.isDictionary() || !font.getKey("/Type").isNameAndEquals("/Font") ||
            !font.getKey("/Subtype").isNameAndEquals("/Type0"))
            continue;
        QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
        if (!descendants.isArray() || descendants.getArrayNItems() != 1)
            continue;
        QPDFObjectHandle cidFont = descendants.getArrayItem(0);
        QPDFObjectHandle descriptor = cidFont.getKey("/FontDescriptor");
        if (!descriptor.isDictionary())
            continue;
        QPDFObjectHandle program = descriptor.getKey("/FontFile2");
        // A font with neither program is not embedded, and keeps its name.
        if (!program.isStream())
            program = descriptor.getKey("/FontFile3");
        if (!program.isStream() || !done.insert(font.getObjGen()).second)
            continue;
        const std::string tag = subsetTag(program);
        tagName(font, "/BaseFont", tag);
        tagName(cidFont, "/BaseFont", tag);
        tagName(descriptor, "/FontName", tag);
    }
}
