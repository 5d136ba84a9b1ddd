#include "glyphcoverage.h"

#include <fontconfig/fontconfig.h>
#include <memory>

namespace m2h {

namespace {

using CharSet = std::unique_ptr<FcCharSet, decltype(&FcCharSetDestroy)>;

// The characters of every installed font together. fontconfig's configuration is loaded for
// this alone and let go of afterwards: the one it keeps for the process would stay allocated
// until exit, where leak checkers count part of it as lost.
CharSet allFontsCharacters()
{
    CharSet all(FcCharSetCreate(), FcCharSetDestroy);
    std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(),
                                                                 FcConfigDestroy);
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> any(FcPatternCreate(),
                                                                FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> charsets(
        FcObjectSetBuild(FC_CHARSET, nullptr), FcObjectSetDestroy);
    if (!all || !config || !any || !charsets)
        return all;
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
        FcFontList(config.get(), any.get(), charsets.get()), FcFontSetDestroy);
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
