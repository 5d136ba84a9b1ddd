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
#include <fstream>
#include <iterator>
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

// What one of the renderer's annotations is to the book.
struct Annotation
{
    enum Kind {
        Kept,     // a link out of the book, or no link at all
        Dropped,  // a link into the file system, or to a place that is not there
        TextMark, // a word's text; `number` is its mark's
        Marker,   // a target's place; `number` is the target's
        BookLink, // to the target `number`
    };
    QPDFObjectHandle object;
    Kind kind = Kept;
    int number = -1;
    QPDFObjectHandle::Rectangle box;
};

Annotation classify(QPDFObjectHandle object)
{
    Annotation annotation;
    annotation.object = object;
    const auto uri = linkUri(object);
    if (!uri) {
        // A link whose action is not an address opens something of the renderer's.
        if (object.isDictionary() && object.getKey("/Subtype").isNameAndEquals("/Link") &&
            object.getKey("/A").isDictionary())
            annotation.kind = Annotation::Dropped;
        return annotation;
    }
    // An address of the web that merely ends like a mark is none.
    if (isOutsideAddress(*uri))
        return annotation;
    QPDFObjectHandle rect = object.getKey("/Rect");
    const bool boxed = rect.isRectangle();
    if (boxed)
        annotation.box = rect.getArrayAsRectangle();
    annotation.kind = Annotation::Dropped;
    for (const std::string_view prefix : {finishnotes::kTextPrefix, finishnotes::kStandInPrefix}) {
        if (uri->starts_with(prefix)) {
            annotation.number = boxed ? finishnotes::targetOf(*uri, prefix) : -1;
            annotation.kind = annotation.number >= 0 ? Annotation::TextMark : Annotation::Dropped;
            return annotation;
        }
    }
    if (const int target = finishnotes::targetOf(*uri, finishnotes::kAnchorPrefix); target >= 0) {
        annotation.number = boxed ? target : -1;
        annotation.kind = boxed ? Annotation::Marker : Annotation::Dropped;
        return annotation;
    }
    annotation.number = finishnotes::targetOf(*uri, finishnotes::kLinkPrefix);
    if (annotation.number >= 0)
        annotation.kind = Annotation::BookLink;
    return annotation;
}

class PdfFinisher
{
public:
    PdfFinisher(QPDF &pdf, const FinishOptions &options) : m_pdf(pdf), m_options(options) {}

    void run(const std::string &output)
    {
        m_pdf.setSuppressWarnings(true);
        QPDFPageDocumentHelper document(m_pdf);
        m_pages = document.getAllPages();
        if (m_pages.empty())
            throw std::runtime_error("the PDF has no pages");

        // Before the text marks' spans go in: those hold the book's words as written.
        foldActualTexts(m_pdf);
        // Each annotation is read once; a book may have one for each word and each link.
        std::vector<std::vector<Annotation>> annotations = readAnnotations();
        collectNamedPlaces();
        rewriteAnnotations(annotations);
        annotations.clear();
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
    // Every page's annotations, each as what it is to the book; where each marker landed
    // (its page and the top of its box) becomes its target's place.
    std::vector<std::vector<Annotation>> readAnnotations()
    {
        std::vector<std::vector<Annotation>> all(m_pages.size());
        for (size_t i = 0; i < m_pages.size(); ++i) {
            QPDFObjectHandle annotations = m_pages[i].getObjectHandle().getKey("/Annots");
            if (!annotations.isArray())
                continue;
            const double pageTop = m_pages[i].getMediaBox().getArrayAsRectangle().ury;
            for (QPDFObjectHandle object : annotations.aitems()) {
                Annotation &annotation = all[i].emplace_back(classify(object));
                if (annotation.kind == Annotation::Marker)
                    addPlace(annotation.number, m_pages[i], pageTop, annotation.box.ury);
            }
        }
        return all;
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
        std::map<QPDFObjGen, std::pair<QPDFPageObjectHelper *, double>> pages; // and its top
        for (QPDFPageObjectHelper &page : m_pages)
            pages.emplace(page.getObjectHandle().getObjGen(),
                          std::pair(&page, page.getMediaBox().getArrayAsRectangle().ury));
        const std::string prefix = "/" + std::string(finishnotes::kAnchorPrefix);
        std::vector<std::string> others;
        for (auto [name, place] : named.ditems()) {
            if (!name.starts_with(prefix)) {
                others.push_back(name);
                continue;
            }
            const int target = finishnotes::targetOf(name, prefix);
            if (target < 0 || !place.isArray() || place.getArrayNItems() < 4 ||
                !place.getArrayItem(1).isNameAndEquals("/XYZ") || !place.getArrayItem(3).isNumber())
                continue;
            const auto page = pages.find(place.getArrayItem(0).getObjGen());
            if (page != pages.end())
                addPlace(target, *page->second.first, page->second.second,
                         place.getArrayItem(3).getNumericValue());
        }
        if (others.empty()) {
            root.removeKey("/Dests");
            return;
        }
        QPDFObjectHandle kept = QPDFObjectHandle::newDictionary();
        for (const std::string &name : others)
            kept.replaceKey(name, named.getKey(name));
        root.replaceKey("/Dests", kept);
    }

    // Markers go, links of the book go to their places, links out of the book stay; anything
    // else, the renderer's file: addresses above all, goes. The glyphs in each text mark's box
    // get the mark's text, and the marks go too. What goes is let go at once: a long book's
    // marks would hold gigabytes.
    void rewriteAnnotations(std::vector<std::vector<Annotation>> &all)
    {
        const PdfTextLayer layer(m_options.notes.texts);
        for (size_t i = 0; i < m_pages.size(); ++i) {
            if (all[i].empty())
                continue;
            std::vector<QPDFObjectHandle> kept;
            std::vector<PdfTextLayer::Mark> marks;
            for (Annotation &annotation : all[i]) {
                if (annotation.kind == Annotation::BookLink) {
                    const auto place = m_places.find(annotation.number);
                    if (place != m_places.end()) {
                        QPDFObjectHandle action = QPDFObjectHandle::newDictionary();
                        action.replaceKey("/S", QPDFObjectHandle::newName("/GoTo"));
                        action.replaceKey("/D", place->second.destination());
                        annotation.object.replaceKey("/A", action);
                        annotation.kind = Annotation::Kept;
                    }
                } else if (annotation.kind == Annotation::TextMark) {
                    marks.push_back({annotation.number, annotation.box});
                }
                if (annotation.kind == Annotation::Kept)
                    kept.push_back(annotation.object);
                else if (annotation.object.isIndirect())
                    m_pdf.replaceObject(annotation.object.getObjGen(), QPDFObjectHandle::newNull());
            }
            QPDFObjectHandle page = m_pages[i].getObjectHandle();
            if (kept.empty())
                page.removeKey("/Annots");
            else if (kept.size() != all[i].size())
                page.replaceKey("/Annots", QPDFObjectHandle::newArray(kept));
            if (!marks.empty())
                layer.apply(m_pages[i], marks);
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

    QPDF &m_pdf;
    const FinishOptions &m_options;
    std::vector<QPDFPageObjectHelper> m_pages;
    std::map<int, PdfPlace> m_places;
};

} // namespace

bool readFinishNotes(const std::filesystem::path &file, FinishOptions &options)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    options.notes = finishnotes::read(text);
    options.pictureFolder = file.parent_path();
    return true;
}

void finishPdf(QPDF &pdf, const std::string &output, const FinishOptions &options)
{
    PdfFinisher(pdf, options).run(output);
}
