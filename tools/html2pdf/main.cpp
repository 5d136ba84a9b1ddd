// html2pdf: prints a book's HTML to PDF with Chromium (Qt WebEngine), taking the options the
// engine gives any renderer. The book is cut at its page breaks into parts that print side by
// side and are joined into one PDF, which the finishing step then completes.

#include "bookparts.h"
#include "finishnotes.h"
#include "htmlmarkup.h"
#include "partprinter.h"
#include "pdffinisher.h"
#include "pdfwrite.h"
#include "toolreason.h"
#include "webenginesandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPageLayout>
#include <QPageSize>
#include <QThread>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr const char *kUsage =
    "usage: html2pdf [--quiet] [--jobs N] [--part-size BYTES]\n"
    "                [--page-width MM] [--page-height MM] [--margin-top MM]\n"
    "                [--margin-bottom MM] [--margin-left MM] [--margin-right MM]\n"
    "                [--disable-javascript] --allow FOLDER [--notes FILE] HTML PDF\n"
    "Prints HTML to PDF with Chromium. It loads nothing but files inside FOLDER;\n"
    "JavaScript is always off. The page is A4 and its margins 10 mm where not\n"
    "given. The HTML is cut at its page breaks into parts of about BYTES (default:\n"
    "by the HTML's size and the cores), printed N at a time (default: one per\n"
    "core) and joined. With --notes, the PDF is also finished as pdffinish\n"
    "finishes a book's, from the notes mobi2html wrote beside the HTML, its page\n"
    "numbers in the bottom margin.\n";

// Margins not given, in millimetres.
constexpr double kDefaultMargin = 10;
// Chromium prints a CSS pixel at 0.75 pt; the HTML's zoom is scaled to match.
constexpr double kZoomScale = htmlmarkup::kWebKitPointsPerPixel / 0.75;
// What Chromium needs beyond the style sheet that the book's HTML brings. Chromium shrinks
// every page when anything is wider than the page, and a table keeps the width its markup
// gives it (width="1400") whatever its maximum: here a table takes the width its cells need,
// at most the text's.
constexpr const char *kChromiumStyle = "table { width: auto !important; }\n"
                                       // Lines break only where words do and at the
                                       // places to break that the HTML gives long runs of
                                       // code: Chromium lays out every line of a text that
                                       // may break anywhere some three times slower.
                                       "body { overflow-wrap: normal !important; }\n"
                                       // The marks of places are empty elements here (see
                                       // placesNamed); each gets a box of its own, the top of
                                       // which Chromium takes for the place.
                                       "a.tarnwick-start-mark { display: inline-block "
                                       "!important; vertical-align: top !important; width: 1px "
                                       "!important; height: 1px !important; padding: 0 "
                                       "!important; }\n";
// Parts of about this much HTML print in a few seconds each: small enough that Chromium's
// cost, which grows faster than the document, stays low, large enough that loading the head
// again for each part costs little.
constexpr size_t kSmallestPart = 96 * 1024;
// Each side prints about this many parts, so that both finish at about the same time.
constexpr size_t kPartsPerSide = 6;
// A part without a page break for this long is cut after a paragraph all the same: Chromium
// takes about a gigabyte for each megabyte of HTML it prints as one document.
constexpr size_t kLongestPart = 256 * 1024;
// A part with this many places ends at the next page break: Chromium computes where each named
// place of a document lies for every page it prints, which took a book of 40,000 places in
// parts of some 3,000 places and 100 pages 7 s more than the same book without them, and
// 1.5 s more in parts of 1,000 places and 35 pages.
constexpr size_t kMostPlacesPerPart = 500;

struct Arguments
{
    std::map<std::string, double> lengths; // millimetres
    QString allowed;
    QString notes;
    QString html;
    QString pdf;
    int jobs = 0;
    size_t partSize = 0;
    bool quiet = false;
};

std::optional<Arguments> parse(const QStringList &arguments)
{
    Arguments parsed;
    QStringList files;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == u"--quiet") {
            parsed.quiet = true;
        } else if (argument == u"--disable-javascript") {
            // Always so.
        } else if (argument == u"--allow" && hasValue) {
            parsed.allowed = arguments[++i];
        } else if (argument == u"--notes" && hasValue) {
            parsed.notes = arguments[++i];
        } else if (argument == u"--jobs" && hasValue) {
            bool ok = false;
            parsed.jobs = arguments[++i].toInt(&ok);
            if (!ok || parsed.jobs < 1)
                return std::nullopt;
        } else if (argument == u"--part-size" && hasValue) {
            bool ok = false;
            parsed.partSize = arguments[++i].toULongLong(&ok);
            if (!ok || parsed.partSize < 1)
                return std::nullopt;
        } else if (argument.startsWith(u"--page-") || argument.startsWith(u"--margin-")) {
            bool ok = false;
            const double value = hasValue ? arguments[++i].toDouble(&ok) : 0;
            if (!ok || value < 0)
                return std::nullopt;
            parsed.lengths[argument.mid(2).toStdString()] = value;
        } else if (argument.startsWith(u"--")) {
            return std::nullopt;
        } else {
            files << argument;
        }
    }
    if (files.size() != 2 || parsed.allowed.isEmpty())
        return std::nullopt;
    for (const auto &[name, fallback] : {std::pair("page-width", 210.0), {"page-height", 297.0}}) {
        const auto given = parsed.lengths.find(name);
        if (given == parsed.lengths.end())
            parsed.lengths[name] = fallback;
        else if (given->second <= 0)
            return std::nullopt;
    }
    parsed.html = files[0];
    parsed.pdf = files[1];
    return parsed;
}

int fail(const QString &message, std::string_view reason = {})
{
    std::fprintf(stderr, "html2pdf: %s\n", qPrintable(message));
    if (!reason.empty())
        toolreason::Say(reason);
    return 1;
}

// The files beside the book's HTML and beside the PDF that the parts use, removed when done.
class PartFiles
{
public:
    PartFiles(const QString &html, const QString &pdf, size_t count)
    {
        const QFileInfo htmlInfo(html);
        const QFileInfo pdfInfo(pdf);
        for (size_t i = 0; i < count; ++i) {
            const QString suffix = QStringLiteral(".part%1").arg(i, 4, 10, QLatin1Char('0'));
            Html << htmlInfo.absoluteDir().filePath(htmlInfo.completeBaseName() + suffix +
                                                    QStringLiteral(".html"));
            Pdf << pdfInfo.absoluteDir().filePath(pdfInfo.completeBaseName() + suffix +
                                                  QStringLiteral(".pdf"));
        }
    }
    ~PartFiles()
    {
        for (const QString &file : Html + Pdf)
            QFile::remove(file);
    }
    QStringList Html;
    QStringList Pdf;
};

// The parts' PDFs as one, with the named destinations of their places (`prefix` and a number)
// under the places' names. The parts' objects are read from them while the whole is written,
// so they live as long as it does.
class JoinedParts
{
public:
    JoinedParts(const QStringList &pdfs, const std::vector<bookparts::Part> &parts,
                std::string_view prefix)
        : m_buffers(size_t(pdfs.size()))
    {
        m_joined.emptyPDF();
        QPDFPageDocumentHelper pages(m_joined);
        QPDFObjectHandle destinations = QPDFObjectHandle::newDictionary();
        for (qsizetype i = 0; i < pdfs.size(); ++i) {
            auto source = std::make_unique<QPDF>();
            source->setSuppressWarnings(true);
            readPdfWhole(*source, QFile::encodeName(pdfs[i]).toStdString(), m_buffers[size_t(i)]);
            std::map<QPDFObjGen, QPDFObjectHandle> pageFor; // the part's page -> the joined one
            for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(*source).getAllPages()) {
                QPDFObjectHandle copy = m_joined.copyForeignObject(page.getObjectHandle());
                pages.addPage(QPDFPageObjectHelper(copy), false);
                pageFor.emplace(page.getObjectHandle().getObjGen(), copy);
            }
            // The places of the part named after the box they begin, by that name.
            std::unordered_multimap<std::string, std::string> namedAfter;
            for (const auto &[element, place] : parts[size_t(i)].namedAfter)
                namedAfter.emplace("/" + element, "/" + place);
            // Chromium writes [page /XYZ left top zoom] for each name.
            QPDFObjectHandle named = source->getRoot().getKey("/Dests");
            if (named.isDictionary()) {
                for (auto [name, place] : named.ditems()) {
                    const auto page = place.isArray() && place.getArrayNItems() > 1
                                          ? pageFor.find(place.getArrayItem(0).getObjGen())
                                          : pageFor.end();
                    if (page == pageFor.end())
                        continue;
                    std::vector<QPDFObjectHandle> items{page->second};
                    for (int item = 1; item < place.getArrayNItems(); ++item)
                        items.push_back(place.getArrayItem(item).shallowCopy());
                    const auto [first, last] = namedAfter.equal_range(name);
                    for (auto alias = first; alias != last; ++alias)
                        destinations.replaceKey(alias->second, QPDFObjectHandle::newArray(items));
                    if (std::string_view(name).substr(1).starts_with(prefix))
                        destinations.replaceKey(name, QPDFObjectHandle::newArray(items));
                }
            }
            m_sources.push_back(std::move(source));
        }
        if (!destinations.getKeys().empty())
            m_joined.getRoot().replaceKey("/Dests", destinations);
    }

    QPDF &Pdf() { return m_joined; }

private:
    std::vector<std::string> m_buffers; // outlive the parts read from them
    std::vector<std::unique_ptr<QPDF>> m_sources;
    QPDF m_joined;
};

int print(const Arguments &arguments)
{
    // Read first: a book whose notes are not there is not printed for nothing.
    FinishOptions finish;
    const bool finishing = !arguments.notes.isEmpty();
    if (finishing) {
        if (!readFinishNotes(
                std::filesystem::path(QFile::encodeName(arguments.notes).toStdString()), finish))
            return fail(QStringLiteral("cannot read the notes ") + arguments.notes, "no-notes");
        const auto bottom = arguments.lengths.find("margin-bottom");
        finish.footerMillimetres =
            bottom != arguments.lengths.end() ? bottom->second : kDefaultMargin;
    }

    QFile htmlFile(arguments.html);
    if (!htmlFile.open(QIODevice::ReadOnly))
        return fail(
            QStringLiteral("cannot read %1: %2").arg(arguments.html, htmlFile.errorString()),
            toolreason::kUnreadable);
    const QByteArray html = htmlFile.readAll();
    htmlFile.close();

    const int jobs = arguments.jobs > 0 ? arguments.jobs : std::max(1, QThread::idealThreadCount());
    bookparts::Options options;
    options.documentName = QFileInfo(arguments.html).fileName().toStdString();
    options.partBytes =
        arguments.partSize > 0
            ? arguments.partSize
            : std::max(kSmallestPart, size_t(html.size()) / (size_t(jobs) * kPartsPerSide));
    options.longestPart = std::max(kLongestPart, options.partBytes);
    options.mostPlaces = kMostPlacesPerPart;
    options.zoomScale = kZoomScale;
    options.style = kChromiumStyle;
    // Chromium gives every glyph the text it was shaped from, in scripts whose letters join or
    // reorder too (/ActualText, /ReversedChars): the marks for the finishing step, which does
    // the same for renderers that do not, would only come in its way.
    options.unwrapLinksTo = finishnotes::kTextPrefix;
    options.keepClassOfUnwrapped = finishnotes::kLargerScriptClass;
    // A link annotation for each mark of a place took Chromium about 0.2 ms; a named
    // destination costs less, and the finishing step reads either.
    options.placesNamed = finishnotes::kAnchorPrefix;
    const std::vector<bookparts::Part> parts =
        bookparts::split(std::string_view(html.constData(), size_t(html.size())), options);

    PartFiles files(arguments.html, arguments.pdf, parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        QFile part(files.Html[qsizetype(i)]);
        const std::string &text = parts[i].html;
        if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            part.write(text.data(), qint64(text.size())) != qint64(text.size()) || !part.flush()) {
            const int error = errno;
            return fail(
                QStringLiteral("cannot write %1: %2").arg(part.fileName(), part.errorString()),
                toolreason::ForWriteError(error));
        }
    }

    const auto length = [&](const char *name) {
        const auto given = arguments.lengths.find(name);
        return given != arguments.lengths.end() ? given->second : kDefaultMargin;
    };
    const QPageLayout layout(
        QPageSize(QSizeF(length("page-width"), length("page-height")), QPageSize::Millimeter),
        QPageLayout::Portrait,
        QMarginsF(length("margin-left"), length("margin-top"), length("margin-right"),
                  length("margin-bottom")),
        QPageLayout::Millimeter);
    BookFolderOnly filter(arguments.allowed);
    PrintFailure failure;
    if (!PrintParts(files.Html, files.Pdf, layout, jobs, filter, failure))
        return fail(failure.message, failure.reason);
    if (filter.Refused() > 0 && !arguments.quiet)
        std::fprintf(stderr, "html2pdf: %d requests for something outside %s were refused\n",
                     filter.Refused(), qPrintable(arguments.allowed));

    const std::string output = QFile::encodeName(arguments.pdf).toStdString();
    try {
        QElapsedTimer clock;
        clock.start();
        // Left for the end of the program to take back: freeing a book's objects one by one
        // took half as long as reading them (0.9 s for 40,000 links).
        static JoinedParts *joined = nullptr;
        joined = new JoinedParts(files.Pdf, parts, options.placesNamed);
        qDebug("parts joined in %lld ms", clock.elapsed());
        // One pass over the whole: the finishing step would read all of it again.
        if (finishing)
            finishPdf(joined->Pdf(), output, finish);
        else
            writePdfWhole(joined->Pdf(), output);
        qDebug("written after %lld ms", clock.elapsed());
    } catch (const PdfWriteError &error) {
        QFile::remove(arguments.pdf);
        return fail(QString::fromStdString(error.what()) + QStringLiteral(": ") +
                        QString::fromLocal8Bit(std::strerror(error.error)),
                    toolreason::ForWriteError(error.error));
    } catch (const std::bad_alloc &) {
        QFile::remove(arguments.pdf);
        return fail(QStringLiteral("out of memory joining the printed parts"),
                    toolreason::kTooLarge);
    } catch (const std::exception &error) {
        QFile::remove(arguments.pdf);
        return fail(QStringLiteral("cannot join the printed parts: ") +
                        QString::fromStdString(error.what()),
                    toolreason::kDamagedPdf);
    }
    return 0;
}

// Qt's and Chromium's remarks on how they run here (no GPU, no runtime folder) are no news
// to a person converting a book; TARNWICK_DEBUG=1 shows them. Errors always show.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    static const bool all = qEnvironmentVariableIntValue("TARNWICK_DEBUG") != 0;
    if (all || type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "html2pdf: %s\n", qPrintable(message));
}

} // namespace

int main(int argc, char **argv)
{
    // Nothing is shown: no display is needed, and none is used where there is one. Chromium
    // draws in software and says so only when asked to.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    std::vector<char *> chromiumArguments(argv, argv + argc);
    char engineArguments[] = "--webEngineArgs";
    char noGpu[] = "--disable-gpu";
    char quietLog[] = "--log-level=3";
    for (char *argument : {engineArguments, noGpu, quietLog})
        chromiumArguments.push_back(argument);
    int count = int(chromiumArguments.size());
    chromiumArguments.push_back(nullptr);
    QGuiApplication app(count, chromiumArguments.data());
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));

    QStringList arguments = QCoreApplication::arguments();
    arguments = arguments.mid(0, arguments.indexOf(QStringLiteral("--webEngineArgs")));
    const auto parsed = parse(arguments);
    if (!parsed) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Chromium ends the whole program where its sandbox cannot start; say why instead.
    if (!WebEngineCanStart(CurrentSandboxFacts()))
        return fail(QStringLiteral("Chromium's sandbox cannot start here (as root, or without "
                                   "user namespaces); QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox "
                                   "turns it off where that is safe"),
                    toolreason::kRendererSandbox);
    return print(*parsed);
}
