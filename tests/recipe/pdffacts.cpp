/*
 * Gathers page heights, links and bookmarks through qpdf and word boxes from pdftotext, all in one
 * scheme of page numbers and distances from the top. PageIndex comes first, because destinations
 * name pages as objects and measure upwards, and it holds the numbers and heights that convert
 * them. For checks on ink rather than text, DrawPage renders a page to grey pixels, which
 * Picture::Darkest searches by the same point coordinates.
 */
#include "pdffacts.h"

#include "testsupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <regex>

namespace {

class PageIndex
{
public:
    explicit PageIndex(QPDF &pdf)
    {
        int number = 0;
        for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages()) {
            m_numbers[page.getObjectHandle().getObjGen()] = ++number;
            m_heights.push_back(page.getMediaBox().getArrayAsRectangle().ury);
        }
    }
    int Number(QPDFObjectHandle page) const
    {
        const auto found = m_numbers.find(page.getObjGen());
        // 0 means the page is not in the document. Callers must test for it before Height, where 0
        // - 1 wraps to a huge index and at() throws.
        return found == m_numbers.end() ? 0 : found->second;
    }
    double Height(int number) const { return m_heights.at(size_t(number - 1)); }
    const std::vector<double> &Heights() const { return m_heights; }

private:
    std::map<QPDFObjGen, int> m_numbers;
    std::vector<double> m_heights;
};

// [page /XYZ left top zoom] as page number and top from the page's top.
void ReadDestination(QPDFObjectHandle dest, const PageIndex &pages, int &page, double &top)
{
    // A shorter array such as [page /Fit] has no top, so page and top keep the caller's values.
    if (!dest.isArray() || dest.getArrayNItems() < 4)
        return;
    page = pages.Number(dest.getArrayItem(0));
    // PDF lets the top be null; then only the page is set. On a page 842 points high, a top of 800
    // becomes 42.
    if (page > 0 && dest.getArrayItem(3).isNumber())
        top = pages.Height(page) - dest.getArrayItem(3).getNumericValue();
}

void ReadOutline(std::vector<QPDFOutlineObjectHelper> items, int level, const PageIndex &pages,
                 std::vector<PdfBookmark> &out)
{
    for (QPDFOutlineObjectHelper &item : items) {
        PdfBookmark mark{level, item.getTitle(), 0, 0};
        ReadDestination(item.getDest(), pages, mark.page, mark.top);
        // Added before its children, so the flat list keeps the outline's order and level alone
        // tells the nesting.
        out.push_back(mark);
        ReadOutline(item.getKids(), level + 1, pages, out);
    }
}

} // namespace

double PdfFacts::DominantWordHeight() const
{
    std::map<long, int> counts;
    // Whole tenths as keys bring nearly equal heights together: 11.96 and 12.04 both count under
    // 120.
    for (const PdfWord &word : words)
        ++counts[std::lround((word.bottom - word.top) * 10)];
    // The map is sorted, so on a tie the smallest height wins.
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](auto &a, auto &b) { return a.second < b.second; });
    return most == counts.end() ? 0 : double(most->first) / 10;
}

std::vector<PdfWord> PdfFacts::WordsOn(int page) const
{
    std::vector<PdfWord> out;
    std::copy_if(words.begin(), words.end(), std::back_inserter(out),
                 [page](const PdfWord &w) { return w.page == page; });
    // Stable, so that words with the same top stay in pdftotext's order.
    std::stable_sort(out.begin(), out.end(),
                     [](const PdfWord &a, const PdfWord &b) { return a.top < b.top; });
    return out;
}

PdfFacts ReadPdfFacts(const std::filesystem::path &file)
{
    PdfFacts facts;
    QPDF pdf;
    pdf.processFile(file.string().c_str());
    const PageIndex pages(pdf);
    facts.pageHeights = pages.Heights();

    int number = 0;
    for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        ++number;
        QPDFObjectHandle annotations = page.getObjectHandle().getKey("/Annots");
        if (!annotations.isArray())
            continue;
        for (QPDFObjectHandle annotation : annotations.aitems()) {
            if (!annotation.getKey("/Subtype").isNameAndEquals("/Link"))
                continue;
            PdfLink link;
            link.page = number;
            link.top = pages.Height(number) - annotation.getKey("/Rect").getArrayAsRectangle().ury;
            QPDFObjectHandle action = annotation.getKey("/A");
            if (action.getKey("/S").isNameAndEquals("/URI"))
                link.uri = action.getKey("/URI").getStringValue();
            else if (action.getKey("/S").isNameAndEquals("/GoTo"))
                ReadDestination(action.getKey("/D"), pages, link.targetPage, link.targetTop);
            // A link with another kind of action is kept too, with an empty uri and targetPage 0.
            facts.links.push_back(link);
        }
    }
    QPDFOutlineDocumentHelper outlines(pdf);
    ReadOutline(outlines.getTopLevelOutlines(), 1, pages, facts.outline);

    const std::string boxes = RunProcess({"pdftotext", "-bbox", file.string(), "-"}).Output;
    const std::regex word(
        R"re(<word xMin="(-?[\d.]+)" yMin="(-?[\d.]+)" xMax="(-?[\d.]+)" yMax="(-?[\d.]+)">([^<]*)</word>)re");
    int page = 0;
    size_t at = 0;
    while (at < boxes.size()) {
        // Without a last line end, find gives npos, which is cut to the size; at then passes the
        // size and ends the loop.
        const size_t end = std::min(boxes.find('\n', at), boxes.size());
        const std::string line = boxes.substr(at, end - at);
        at = end + 1;
        std::smatch match;
        // Word lines don't name their page, so the page tags before them are counted.
        if (line.find("<page ") != std::string::npos)
            ++page;
        else if (std::regex_search(line, match, word))
            facts.words.push_back({page, std::stod(match[2]), std::stod(match[4]), match[5],
                                   std::stod(match[1]), std::stod(match[3])});
    }
    return facts;
}

int Picture::Darkest(double left, double top, double right, double bottom) const
{
    const double scale = dpi / 72;
    int darkest = 255;
    // The box is clipped to the picture, and its right and bottom edges are exclusive: at 144 dpi,
    // 10 to 20 points are pixels 20 to 39. A box that covers no pixel gives 255, white.
    for (int y = std::max(0, int(top * scale)); y < std::min(height, int(bottom * scale)); ++y)
        for (int x = std::max(0, int(left * scale)); x < std::min(width, int(right * scale)); ++x)
            darkest = std::min(darkest, At(x, y));
    return darkest;
}

Picture DrawPage(const std::filesystem::path &pdf, int page, const std::filesystem::path &folder,
                 int dpi)
{
    const std::string number = std::to_string(page);
    const std::filesystem::path stem = folder / ("page" + number);
    // With -singlefile pdftoppm adds no page number to the name, so the result is at stem plus
    // .pgm.
    RunProcess({"pdftoppm", "-r", std::to_string(dpi), "-gray", "-f", number, "-l", number,
                "-singlefile", pdf.string(), stem.string()});
    const std::string data = ReadFile(stem.string() + ".pgm");
    Picture picture;
    picture.dpi = dpi;
    int maximum = 0;
    int consumed = 0;
    // %n stores the header's length without counting as a match, hence 3. One whitespace byte
    // parts header and pixels: after "P5 1190 1684 255", 16 bytes, they start at 17.
    if (std::sscanf(data.c_str(), "P5 %d %d %d%n", &picture.width, &picture.height, &maximum,
                    &consumed) == 3)
        picture.pixels = data.substr(size_t(consumed) + 1);
    EXPECT_EQ(picture.pixels.size(), size_t(picture.width) * size_t(picture.height));
    return picture;
}
