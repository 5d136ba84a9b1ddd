/*
 * Holds the global settings pointer, null until its owner sets it, and translates the renderer
 * choice to and from its stored name. Automatic is written as an empty string, which reads back as
 * automatic.
 */
#include "coptions.h"

#include <algorithm>
#include <cctype>

COptions *GlobalOptions = nullptr;

std::optional<RendererChoice> RendererChoiceFromName(std::string_view name)
{
    const auto is = [name](std::string_view known) {
        return std::ranges::equal(name, known, [](char a, char b) {
            // Only the given name is lowered, so known names must be lower case.
            return std::tolower(static_cast<unsigned char>(a)) == b;
        });
    };
    if (name.empty() || is("auto"))
        return RendererChoice::Automatic;
    if (is("wkhtmltopdf"))
        return RendererChoice::Wkhtmltopdf;
    if (is("chromium"))
        return RendererChoice::Chromium;
    return std::nullopt;
}

std::string_view RendererChoiceName(RendererChoice choice)
{
    switch (choice) {
    case RendererChoice::Wkhtmltopdf:
        return "wkhtmltopdf";
    case RendererChoice::Chromium:
        return "chromium";
    case RendererChoice::Automatic:
        break;
    }
    return "";
}
