#pragma once

#include <filesystem>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string_view>

// A picture file as a PDF image: JPEG as it is, anything stb_image reads (PNG, GIF, BMP, JPEG
// in other colour models) as RGB, transparent parts on white. Nothing when the file cannot be
// read as a picture.
struct CoverPicture
{
    QPDFObjectHandle image;
    int width = 0;
    int height = 0;
};

std::optional<CoverPicture> loadCoverPicture(QPDF &pdf, const std::filesystem::path &file);

// The number of colour components of a baseline or progressive JPEG, or 0.
int jpegComponents(std::string_view data);
