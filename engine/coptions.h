#pragma once

#include "pagesize.h"

#include <optional>
#include <string>
#include <string_view>

// Which renderer makes the PDF: the system's wkhtmltopdf where it is installed and otherwise
// ours on Chromium (automatic), or the one chosen.
enum class RendererChoice { Automatic, Wkhtmltopdf, Chromium };

// The choice by its stored name, in any letter case: "wkhtmltopdf", "chromium", or "auto" or
// nothing for the automatic one; nothing for any other name.
std::optional<RendererChoice> RendererChoiceFromName(std::string_view name);
// The name the choice is stored under: "wkhtmltopdf", "chromium" or "" (automatic).
std::string_view RendererChoiceName(RendererChoice choice);

// The program's one settings record. The store that loads and saves it lives
// with the window (QSettings); the engine reads the page size and the renderer.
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
    RendererChoice Renderer = RendererChoice::Automatic;
};

// The one COptions object, made and deleted by its owner (the main window or
// the command line). Nothing changes the page size while a run converts.
extern COptions *GlobalOptions;
