#pragma once

#include "mobipdfcore.h"

// The engine of the application: AZW books in, PDF documents out.
class AzwPdfEng : public MobiPdfCore
{
public:
    ~AzwPdfEng() override;

    const wchar_t *GetSourceExtensions() const override;
    const wchar_t *GetTargetExtension() const override;
    // The open-file dialog's filter list: pairs of NUL-terminated description
    // and pattern, ended by an empty string ("Files (*.azw)", "*.azw", "").
    virtual const wchar_t *GetFilterText() const;
};
