#pragma once

#include <filesystem>
#include <string>
#include <vector>

// What a reader meets in a PDF, read with libqpdf and poppler's pdftotext. Pages count from 1;
// heights are PDF points from the page's top, as pdftotext gives them.
struct PdfLink
{
    int page = 0;
    double top = 0;     // of the link's box
    std::string uri;    // for links out of the document
    int targetPage = 0; // for links inside it
    double targetTop = 0;
};

struct PdfBookmark
{
    int level = 1;
    std::string title;
    int page = 0;
    double top = 0;
};

struct PdfWord
{
    int page = 0;
    double top = 0;
    double bottom = 0;
    std::string text;
    double left = 0;
    double right = 0;
};

struct PdfFacts
{
    std::vector<double> pageHeights;
    std::vector<PdfLink> links;
    std::vector<PdfBookmark> outline;
    std::vector<PdfWord> words;

    // The most common word-box height, to a tenth of a point.
    double DominantWordHeight() const;
    // The words of one page, top to bottom.
    std::vector<PdfWord> WordsOn(int page) const;
};

PdfFacts ReadPdfFacts(const std::filesystem::path &pdf);

// A page drawn in grey levels, as pdftoppm draws it.
struct Picture
{
    int width = 0;
    int height = 0;
    std::string pixels;
    double dpi = 0;

    int At(int x, int y) const
    {
        return static_cast<unsigned char>(pixels[size_t(y) * size_t(width) + size_t(x)]);
    }
    // The darkest pixel in a box given in PDF points from the page's top left.
    int Darkest(double left, double top, double right, double bottom) const;
};

Picture DrawPage(const std::filesystem::path &pdf, int page, const std::filesystem::path &folder,
                 int dpi = 144);
