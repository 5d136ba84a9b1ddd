#include "pdffinisher.h"

#include "coverpicture.h"
#include "digitfont.h"
#include "fontsubsets.h"
#include "pdfoutline.h"
#include "pdftextlayer.h"
#include "pdfwrite.h"
#include "picturerestore.h"
#include "textmapping.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <stdexcept>
#include <string>

namespace {

constexpr double kPointsPerMillimetre = 72 / 25.4;
constexpr double kPageNumberSize = 9;
constexpr const char *kPageNumberFont = "/TarnwickPageNumber";
// A little above the marker, so that the target's first line is in view, not cut.
constexpr double kPlaceHeadroom = 4;

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Addresses that lead out of the book to somewhere a reader can follow.
bool isOutsideAddress(std::string_view uri)
{
    return startsWithNoCase(uri, "http://") || startsWithNoCase(uri, "https://") ||
           startsWithNoCase(uri, "mailto:");
}

// The URI of a link annotation that opens one, or nothing.
std::optional<std::string> linkUri(QPDFObjectHandle annotation)
{
    if (!annotation.isDictionary() || !annotation.getKey("/Subtype").isNameAndEquals("/Link"))
        return std::nullopt;
    QPDFObjectHandle action = annotation.getKey("/A");
    if (!action.isDictionary() || !action.getKey("/S").isNameAndEquals("/URI"))
        return std::nullopt;
    QPDFObjectHandle uri = action.getKey("/URI");
    return uri.isString() ? std::optional(uri.getStringValue()) : std::string();
}

class PdfFinisher
{
public:
    explicit PdfFinisher(const FinishOptions &options) : m_options(options) {}

    void run(const std::string &input, const std::string &output)
    {
        m_pdf.setSuppressWarnings(true);
        readPdfWhole(m_pdf, input, m_input);
        QPDFPageDocumentHelper document(m_pdf);
        m_pages = document.getAllPages();
        if (m_pages.empty())
            throw std::runtime_error("the PDF has no pages");

        // Before the text marks' spans go in: those hold the book's words as written.
        foldActualTexts(m_pdf);
        restoreText();
        collectPlaces();
        collectNamedPlaces();
        fixLinks();
        const bool cover = addCover(document);
        if (m_options.footerMillimetres > 0)
            numberPages(cover ? 1 : 0);
        PdfOutline(m_pdf).write(m_options.notes.outline, m_places);
        setInformation();
        nameFontSubsets(m_pdf);
        foldTextMappings(m_pdf);
        restorePictures(m_pdf, m_options.pictureFolder);

        writePdfWhole(m_pdf, output);
    }

private:
    // Where each marker landed: its page and the top of its box.
    void collectPlaces()
    {
        for (QPDFPageObjectHelper &page : m_pages) {
            QPDFObjectHandle annotations = page.getObjectHandle().getKey("/Annots");
            if (!annotations.isArray())
                continue;
            const double pageTop = page.getMediaBox().getArrayAsRectangle().ury;
            for (QPDFObjectHandle annotation : annotations.aitems()) {
                // Markers are the renderer's file: links; an address of the web that merely
                // ends like one is no marker.
                const auto uri = linkUri(annotation);
                const int target = uri && !isOutsideAddress(*uri)
                                       ? finishnotes::targetOf(*uri, finishnotes::kAnchorPrefix)
                                       : -1;
                QPDFObjectHandle rect = annotation.getKey("/Rect");
                if (target >= 0 && rect.isRectangle())
                    addPlace(target, page, pageTop, rect.getArrayAsRectangle().ury);
            }
        }
    }

    // The place of a target whose mark's box begins at `boxTop` on the page; the first mark
    // of a target is its place.
    void addPlace(int target, QPDFPageObjectHelper &page, double pageTop, double boxTop)
    {
        m_places.emplace(
            target, PdfPlace{page.getObjectHandle(), std::min(pageTop, boxTop + kPlaceHeadroom)});
    }

    // Where each place that the renderer wrote as a named destination lies, [page /XYZ left
    // top zoom] (the Chromium renderer's marks). The names go: nothing else refers to them.
    void collectNamedPlaces()
    {
        QPDFObjectHandle root = m_pdf.getRoot();
        QPDFObjectHandle named = root.getKey("/Dests");
        if (!named.isDictionary())
            return;
        std::map<QPDFObjGen, QPDFPageObjectHelper *> pages;
        for (QPDFPageObjectHelper &page : m_pages)
            pages.emplace(page.getObjectHandle().getObjGen(), &page);
        const std::string prefix = "/" + std::string(finishnotes::kAnchorPrefix.substr(1));
        for (const std::string &name : named.getKeys()) {
            if (!name.starts_with(prefix))
                continue;
            QPDFObjectHandle place = named.getKey(name);
            named.removeKey(name);
            const int target = finishnotes::targetOf(name, prefix);
            if (target < 0 || !place.isArray() || place.getArrayNItems() < 4 ||
                !place.getArrayItem(1).isNameAndEquals("/XYZ") || !place.getArrayItem(3).isNumber())
                continue;
            const auto page = pages.find(place.getArrayItem(0).getObjGen());
            if (page != pages.end())
                addPlace(target, *page->second,
                         page->second->getMediaBox().getArrayAsRectangle().ury,
                         place.getArrayItem(3).getNumericValue());
        }
        if (named.getKeys().empty())
            root.removeKey("/Dests");
    }

    // The glyphs in each text mark's box get the mark's text, and the marks go. A book may
    // have one for each word; each is let go once read, or a long book's would hold gigabytes.
    void restoreText()
    {
        const PdfTextLayer layer(m_options.notes.texts);
        for (QPDFPageObjectHelper &page : m_pages) {
            QPDFObjectHandle pageObject = page.getObjectHandle();
            QPDFObjectHandle annotations = pageObject.getKey("/Annots");
            if (!annotations.isArray())
                continue;
            std::vector<PdfTextLayer::Mark> marks;
            std::vector<QPDFObjectHandle> kept;
            for (QPDFObjectHandle annotation : annotations.aitems()) {
                const auto uri = linkUri(annotation);
                const std::string_view prefix =
                    !uri                                            ? std::string_view()
                    : uri->starts_with(finishnotes::kTextPrefix)    ? finishnotes::kTextPrefix
                    : uri->starts_with(finishnotes::kStandInPrefix) ? finishnotes::kStandInPrefix
                                                                    : std::string_view();
                if (prefix.empty()) {
                    kept.push_back(annotation);
                    continue;
                }
                const int text = finishnotes::targetOf(*uri, prefix);
                QPDFObjectHandle rect = annotation.getKey("/Rect");
                if (text >= 0 && rect.isRectangle())
                    marks.push_back({text, rect.getArrayAsRectangle()});
                if (annotation.isIndirect())
                    m_pdf.replaceObject(annotation.getObjGen(), QPDFObjectHandle::newNull());
            }
            if (marks.empty())
                continue;
            if (kept.empty())
                pageObject.removeKey("/Annots");
            else
                pageObject.replaceKey("/Annots", QPDFObjectHandle::newArray(kept));
            layer.apply(page, marks);
        }
    }

    // Markers go, links of the book go to their places, links out of the book stay; anything
    // else, the renderer's file: addresses above all, goes.
    void fixLinks()
    {
        for (QPDFPageObjectHelper &page : m_pages) {
            QPDFObjectHandle pageObject = page.getObjectHandle();
            QPDFObjectHandle annotations = pageObject.getKey("/Annots");
            if (!annotations.isArray())
                continue;
            std::vector<QPDFObjectHandle> kept;
            for (QPDFObjectHandle annotation : annotations.aitems()) {
                const auto uri = linkUri(annotation);
                if (!uri) {
                    if (!annotation.isDictionary() ||
                        !annotation.getKey("/Subtype").isNameAndEquals("/Link") ||
                        !annotation.getKey("/A").isDictionary())
                        kept.push_back(annotation);
                    continue;
                }
                if (isOutsideAddress(*uri)) {
                    kept.push_back(annotation);
                    continue;
                }
                const auto place =
                    m_places.find(finishnotes::targetOf(*uri, finishnotes::kLinkPrefix));
                if (place == m_places.end())
                    continue;
                QPDFObjectHandle action = QPDFObjectHandle::newDictionary();
                action.replaceKey("/S", QPDFObjectHandle::newName("/GoTo"));
                action.replaceKey("/D", place->second.destination());
                annotation.replaceKey("/A", action);
                kept.push_back(annotation);
            }
            if (kept.empty())
                pageObject.removeKey("/Annots");
            else
                pageObject.replaceKey("/Annots", QPDFObjectHandle::newArray(kept));
        }
    }

    // The cover picture alone on a first page of the book's page size, as large as fits.
    bool addCover(QPDFPageDocumentHelper &document)
    {
        if (m_options.notes.cover.empty())
            return false;
        const auto picture =
            loadCoverPicture(m_pdf, m_options.pictureFolder / m_options.notes.cover);
        if (!picture) {
            std::fprintf(stderr, "pdffinish: the cover picture %s cannot be read; no cover page\n",
                         m_options.notes.cover.c_str());
            return false;
        }
        const auto box = m_pages.front().getMediaBox().getArrayAsRectangle();
        const double width = box.urx - box.llx;
        const double height = box.ury - box.lly;
        const double scale = std::min(width / picture->width, height / picture->height);
        const double w = picture->width * scale;
        const double h = picture->height * scale;
        char content[160];
        std::snprintf(content, sizeof content, "q %.3f 0 0 %.3f %.3f %.3f cm /Cover Do Q\n", w, h,
                      box.llx + (width - w) / 2, box.lly + (height - h) / 2);

        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Cover", picture->image);
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle(box));
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&m_pdf, content));
        document.addPage(QPDFPageObjectHelper(m_pdf.makeIndirectObject(page)), true);
        return true;
    }

    // A number at the foot of each page from `first` on, centred in the bottom margin, in the
    // digits of the body's DejaVu Serif, embedded. The page's own drawing is wrapped so that
    // whatever state it leaves cannot move the number.
    void numberPages(size_t first)
    {
        std::optional<DigitFont> digits = makeDigitFont(m_pdf, "DejaVu Serif");
        if (!digits) {
            // Without DejaVu (which the package depends on), the standard face every reader has.
            QPDFObjectHandle standard = QPDFObjectHandle::newDictionary();
            standard.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
            standard.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type1"));
            standard.replaceKey("/BaseFont", QPDFObjectHandle::newName("/Times-Roman"));
            digits = DigitFont{m_pdf.makeIndirectObject(standard), {}};
            digits->advance.fill(0.5); // every digit of Times-Roman is half an em wide
        }
        const QPDFObjectHandle font = digits->font;
        const double margin = m_options.footerMillimetres * kPointsPerMillimetre;

        const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(m_pdf).getAllPages();
        for (size_t i = first; i < pages.size(); ++i) {
            QPDFPageObjectHelper page = pages[i];
            QPDFObjectHandle resources = page.getAttribute("/Resources", true);
            if (!resources.isDictionary()) {
                resources = QPDFObjectHandle::newDictionary();
                page.getObjectHandle().replaceKey("/Resources", resources);
            }
            QPDFObjectHandle fonts = resources.getKey("/Font");
            if (!fonts.isDictionary()) {
                fonts = QPDFObjectHandle::newDictionary();
                resources.replaceKey("/Font", fonts);
            }
            fonts.replaceKey(kPageNumberFont, font);

            const auto box = page.getMediaBox().getArrayAsRectangle();
            const std::string number = std::to_string(i + 1);
            double textWidth = 0;
            for (const char digit : number)
                textWidth += digits->advance[size_t(digit - '0')] * kPageNumberSize;
            char content[200];
            std::snprintf(content, sizeof content,
                          "\nQ\nq BT %s %.1f Tf 0.35 g %.2f %.2f Td (%s) Tj ET Q\n",
                          kPageNumberFont, kPageNumberSize, (box.llx + box.urx - textWidth) / 2,
                          box.lly + margin / 2 - kPageNumberSize / 3, number.c_str());
            page.addPageContents(QPDFObjectHandle::newStream(&m_pdf, "q\n"), true);
            page.addPageContents(QPDFObjectHandle::newStream(&m_pdf, content), false);
        }
    }

    void setInformation()
    {
        const finishnotes::Notes &notes = m_options.notes;
        QPDFObjectHandle trailer = m_pdf.getTrailer();
        QPDFObjectHandle info = trailer.getKey("/Info");
        if (!info.isDictionary()) {
            info = m_pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        if (!notes.title.empty())
            info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(notes.title));
        if (!notes.author.empty())
            info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(notes.author));
        info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString("Tarnwick"));
        if (!notes.language.empty())
            m_pdf.getRoot().replaceKey("/Lang", QPDFObjectHandle::newUnicodeString(notes.language));
    }

    const FinishOptions &m_options;
    std::string m_input; // the renderer's PDF, when read whole; outlives m_pdf
    QPDF m_pdf;
    std::vector<QPDFPageObjectHelper> m_pages;
    std::map<int, PdfPlace> m_places;
};

} // namespace

void finishPdf(const std::string &input, const std::string &output, const FinishOptions &options)
{
    PdfFinisher(options).run(input, output);
}
