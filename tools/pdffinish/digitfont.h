#pragma once

#include <array>
#include <optional>
#include <qpdf/QPDF.hh>
#include <string>

// The ten digits of a font on the system, embedded in the PDF as a Type 3 font drawn from the
// font's own outlines: a few kilobytes, whatever the size of the font file, and the digits
// read back as digits (their glyph names and a ToUnicode map say so).
struct DigitFont
{
    QPDFObjectHandle font;            // indirect
    std::array<double, 10> advance{}; // of each digit, in ems
};

// The digits of the font that fontconfig finds for `family`, if it is that family; nothing when
// there is no such font or it cannot be read.
std::optional<DigitFont> makeDigitFont(QPDF &pdf, const std::string &family);
