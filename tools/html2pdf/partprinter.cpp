/*
 * Prints a list of HTML files to PDF files with several Chromium pages working side by side, all
 * driven by one event loop. The parts wait in a queue; a page takes the next one, loads it, prints
 * it, writes the PDF and then takes another, each step started by the signal or callback of the
 * one before. The run blocks until no part is in progress or the first failure is recorded, and
 * after a failure the callbacks still to come do nothing. One request filter, shared by the
 * profiles, limits what the pages may load and counts what it refuses.
 */
#include "partprinter.h"

#include "toolreason.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <cstring>
#include <deque>
#include <memory>

BookFolderOnly::BookFolderOnly(const QString &folder)
{
    // The canonical path is empty for a folder that does not exist. The member then stays empty
    // too, and Allows turns down every file address.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // The separator at the end keeps siblings out: "/tmp/book/" is no prefix of
    // "/tmp/book2/a.html", while "/tmp/book" would be. The root already ends in one.
    if (!canonical.isEmpty())
        m_folder = canonical.endsWith(u'/') ? canonical : canonical + u'/';
}

bool BookFolderOnly::Allows(const QUrl &url) const
{
    if (url.scheme() == u"data")
        return true;
    if (m_folder.isEmpty() || !url.isLocalFile())
        return false;
    // Links are followed to what they name, so that none leads out of the folder.
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    // A file that does not exist has an empty canonical path, which cannot start with the folder,
    // so it is refused and counted like a file outside.
    return path.startsWith(m_folder);
}

void BookFolderOnly::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (!Allows(info.requestUrl())) {
        info.block(true);
        ++m_refused;
    }
}

namespace {

// One side of the printing: a profile of its own and the page that prints in it.
struct Printer
{
    std::unique_ptr<QWebEngineProfile> profile;
    std::unique_ptr<QWebEnginePage> page;
    int part = -1;
    QElapsedTimer clock; // since the part began to load

    ~Printer()
    {
        page.reset(); // before its profile, which must outlive it
    }
};

void Configure(QWebEngineSettings *settings)
{
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    settings->setAttribute(QWebEngineSettings::Accelerated2dCanvasEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
}

class PartPrinter
{
public:
    PartPrinter(const QStringList &htmlFiles, const QStringList &pdfFiles,
                const QPageLayout &layout, BookFolderOnly &filter)
        : m_html(htmlFiles), m_pdf(pdfFiles), m_layout(layout), m_filter(filter)
    {
        for (int i = 0; i < htmlFiles.size(); ++i)
            m_waiting.push_back(i);
    }

    bool Run(int jobs, PrintFailure &failure)
    {
        // No more sides than files, but at least one: 4 jobs for 2 files give 2 sides, and 0 jobs
        // give 1.
        const int sides = std::max(1, std::min(jobs, int(m_html.size())));
        for (int i = 0; i < sides; ++i)
            m_printers.push_back(MakePrinter());
        for (auto &printer : m_printers)
            PrintNext(*printer);
        // With no files nothing was started and nothing would ever quit the loop, so it must not
        // be entered.
        if (m_running > 0)
            m_loop.exec();
        // After a failure other sides may still be loading or printing. Their pages go here, while
        // the members that their callbacks use are still alive.
        m_printers.clear();
        failure = m_failure;
        return m_failure.message.isEmpty();
    }

private:
    std::unique_ptr<Printer> MakePrinter()
    {
        auto printer = std::make_unique<Printer>();
        // Without a storage name the profile is off the record: nothing of it reaches the disk.
        printer->profile = std::make_unique<QWebEngineProfile>();
        // The profile does not own the filter, so the caller's object must outlive the profiles.
        printer->profile->setUrlRequestInterceptor(&m_filter);
        printer->profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        Configure(printer->profile->settings());
        printer->page = std::make_unique<QWebEnginePage>(printer->profile.get());
        // The lambdas keep this plain pointer. It stays valid when the vector of printers grows,
        // because only the owning pointers move, not the Printer itself.
        Printer *side = printer.get();
        QObject::connect(side->page.get(), &QWebEnginePage::loadFinished, side->page.get(),
                         [this, side](bool ok) { Loaded(*side, ok); });
        QObject::connect(
            side->page.get(), &QWebEnginePage::renderProcessTerminated, side->page.get(),
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                // The system ends the page process that takes too much memory.
                Fail(QStringLiteral("the page process ended unexpectedly"),
                     status == QWebEnginePage::KilledTerminationStatus ? toolreason::kTooLarge
                                                                       : std::string_view());
            });
        return printer;
    }

    void PrintNext(Printer &printer)
    {
        // An idle side is marked with part -1, which Loaded checks. A failure stops new parts from
        // starting even if some still wait.
        if (m_waiting.empty() || !m_failure.message.isEmpty()) {
            printer.part = -1;
            return;
        }
        printer.part = m_waiting.front();
        m_waiting.pop_front();
        ++m_running;
        printer.clock.start();
        printer.page->load(QUrl::fromLocalFile(m_html[printer.part]));
    }

    void Loaded(Printer &printer, bool ok)
    {
        // Ignores a load signal that reaches an idle side, and any that comes after a failure.
        if (printer.part < 0 || !m_failure.message.isEmpty())
            return;
        if (!ok) {
            Fail(QStringLiteral("cannot load ") + m_html[printer.part], {});
            return;
        }
        const int part = printer.part;
        qDebug("part %d loaded in %lld ms", part, printer.clock.elapsed());
        printer.page->printToPdf(
            [this, &printer, part](const QByteArray &pdf) { Printed(printer, part, pdf); },
            m_layout);
    }

    void Printed(Printer &printer, int part, const QByteArray &pdf)
    {
        // This check must come first: a page destroyed with a print pending calls back with empty
        // data, which would otherwise be taken for a new failure.
        if (!m_failure.message.isEmpty())
            return;
        if (pdf.isEmpty()) {
            Fail(QStringLiteral("cannot print ") + m_html[part], {});
            return;
        }
        QFile file(m_pdf[part]);
        // The flush forces buffered bytes out here, where an error such as a full disk can still
        // be reported; close() returns nothing.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(pdf) != pdf.size() || !file.flush()) {
            const int error = errno;
            // Qt's own text for a failed flush is "Unknown error"; the system's says why.
            Fail(QStringLiteral("cannot write ") + m_pdf[part] + QStringLiteral(": ") +
                     QString::fromLocal8Bit(std::strerror(error)),
                 toolreason::ForWriteError(error));
            return;
        }
        file.close();
        qDebug("part %d printed after %lld ms, %lld bytes", part, printer.clock.elapsed(),
               qint64(pdf.size()));
        // The count drops before the next part starts and is tested after it. With one side and
        // two files it goes 1, 0, 1 and the loop runs on; after the second file it stays 0 and the
        // loop ends.
        --m_running;
        PrintNext(printer);
        if (m_running == 0)
            m_loop.quit();
    }

    void Fail(const QString &message, std::string_view reason)
    {
        // Only the first failure is kept. Its message must not be empty, since an empty message
        // means success throughout this class.
        if (!m_failure.message.isEmpty())
            return;
        m_failure = {message, reason};
        m_loop.quit();
    }

    // References to the caller's lists, which must outlive this object. The PDF list needs an
    // entry for each HTML file, as both are read with the same index.
    const QStringList &m_html;
    const QStringList &m_pdf;
    const QPageLayout m_layout;
    BookFolderOnly &m_filter;
    std::deque<int> m_waiting;
    std::vector<std::unique_ptr<Printer>> m_printers;
    int m_running = 0;
    PrintFailure m_failure;
    QEventLoop m_loop;
};

} // namespace

bool PrintParts(const QStringList &htmlFiles, const QStringList &pdfFiles,
                const QPageLayout &layout, int jobs, BookFolderOnly &filter, PrintFailure &failure)
{
    PartPrinter printer(htmlFiles, pdfFiles, layout, filter);
    return printer.Run(jobs, failure);
}
