#include "glyphcoverage.h"

#include <fontconfig/fontconfig.h>
#include <memory>

namespace m2h {

namespace {

using CharSet = std::unique_ptr<FcCharSet, decltype(&FcCharSetDestroy)>;

// The characters of every installed font together.
CharSet allFontsCharacters()
{
    CharSet all(FcCharSetCreate(), FcCharSetDestroy);
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> any(FcPatternCreate(),
                                                                FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> charsets(
        FcObjectSetBuild(FC_CHARSET, nullptr), FcObjectSetDestroy);
    if (!all || !any || !charsets)
        return all;
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
        FcFontList(nullptr, any.get(), charsets.get()), FcFontSetDestroy);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcCharSet *charset = nullptr;
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch)
            FcCharSetMerge(all.get(), charset, nullptr);
    }
    return all;
}

} // namespace

bool someFontDraws(char32_t c)
{
    static const CharSet all = allFontsCharacters();
    return all && FcCharSetHasChar(all.get(), FcChar32(c));
}

} // namespace m2h
