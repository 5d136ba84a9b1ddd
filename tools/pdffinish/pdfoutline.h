#pragma once

#include "finishnotes.h"

#include <map>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <vector>

// A place in the PDF: a page and a height on it.
struct PdfPlace
{
    QPDFObjectHandle page;
    double top = 0;

    // [page /XYZ null top null]: that page, scrolled to that height, at the reader's zoom.
    QPDFObjectHandle destination() const;
};

// The document outline (bookmarks) from the book's table of contents.
class PdfOutline
{
public:
    explicit PdfOutline(QPDF &pdf) : m_pdf(pdf) {}

    // An entry whose target did not land anywhere opens its first child's place instead, and
    // goes when none of its children has one. Nothing is written for an empty outline.
    void write(const std::vector<finishnotes::OutlineEntry> &entries,
               const std::map<int, PdfPlace> &places);

private:
    struct Node
    {
        std::string title;
        std::optional<PdfPlace> place;
        std::vector<Node> children;
    };

    static std::vector<Node> tree(const std::vector<finishnotes::OutlineEntry> &entries,
                                  const std::map<int, PdfPlace> &places);
    static void settle(std::vector<Node> &nodes);
    void writeItems(std::vector<Node> &nodes, QPDFObjectHandle parent);

    QPDF &m_pdf;
};
