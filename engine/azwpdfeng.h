#pragma once

#include "mobipdfcore.h"

// The engine of the application: books of the MOBI family (.azw, .azw3, .mobi, .prc) in, PDF
// documents out.
class AzwPdfEng : public MobiPdfCore
{
public:
    ~AzwPdfEng() override;

    const wchar_t *GetSourceExtensions() const override;
    const wchar_t *GetTargetExtension() const override;
    // The open-file dialog's filter list: pairs of NUL-terminated description and pattern
    // (patterns ";"-separated), ended by an empty string. One entry for every kind of book,
    // then one per kind.
    virtual const wchar_t *GetFilterText() const;
};
