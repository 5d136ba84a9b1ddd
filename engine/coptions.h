#pragma once

#include "pagesize.h"

#include <string>

// The program's one settings record. The store that loads and saves it lives
// with the window (QSettings); the engine only reads the page size.
class COptions
{
public:
    // A4 portrait.
    static constexpr PaperLength kDefaultPageWidth = PaperLength::FromMillimetres(210);
    static constexpr PaperLength kDefaultPageHeight = PaperLength::FromMillimetres(297);

    COptions() = default;
    virtual ~COptions() = default;

    std::wstring OutputPath;
    PaperLength PageWidth = kDefaultPageWidth;
    PaperLength PageHeight = kDefaultPageHeight;
    // The window's choice of writing each PDF beside its book rather than into
    // OutputPath; the engine takes it from the window, not from here.
    bool SaveInSourceFolder = false;
};

// The one COptions object, made and deleted by its owner (the main window or
// the command line). Nothing changes the page size while a run converts.
extern COptions *GlobalOptions;
