#pragma once

#include "mobipdfcore.h"

#include <span>

// A kind of book the engine reads, by the extension a reader's library gives it.
struct BookKind
{
    const wchar_t *Extension; // lower case, no dot: "azw3"
    const wchar_t *Name;      // as a file picker names it: "AZW3"
};

// Every name a book of the MOBI family goes by: azw, azw3 (the newer format), mobi (the plain
// one) and prc (the old device name).
std::span<const BookKind> BookKinds();

// The engine of the application: books of the MOBI family in, PDF documents out.
class AzwPdfEng : public MobiPdfCore
{
public:
    ~AzwPdfEng() override;

    // The extensions of BookKinds.
    const wchar_t *GetSourceExtensions() const override;
    const wchar_t *GetTargetExtension() const override;
    // The open-file dialog's filter list: pairs of NUL-terminated description and pattern
    // (patterns ";"-separated), ended by an empty string. One entry for every kind of book,
    // then one per kind.
    virtual const wchar_t *GetFilterText() const;
};
