#pragma once

#include <cstdint>
#include <string>

// The program's one settings record. The store that loads and saves it lives
// with the window (QSettings); the engine only reads the page size.
class COptions
{
public:
    static constexpr int32_t kDefaultPageWidth = 210; // A4 portrait, millimetres
    static constexpr int32_t kDefaultPageHeight = 297;

    COptions() = default;
    virtual ~COptions() = default;

    std::wstring OutputPath;
    int32_t PageWidth = kDefaultPageWidth;
    int32_t PageHeight = kDefaultPageHeight;
};

// The one COptions object, made and deleted by its owner (the main window or
// the command line). Nothing changes the page size while a run converts.
extern COptions *GlobalOptions;
