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
