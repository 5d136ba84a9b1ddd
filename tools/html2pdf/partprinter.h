#pragma once

#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <QWebEngineUrlRequestInterceptor>
#include <atomic>
#include <string_view>

// Lets a page load its own folder's files and the bytes it carries (data:), nothing else:
// no network, no other file, whatever the book asks for.
class BookFolderOnly : public QWebEngineUrlRequestInterceptor
{
public:
    explicit BookFolderOnly(const QString &folder);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
    bool Allows(const QUrl &url) const;

    int Refused() const { return m_refused; }

private:
    QString m_folder; // canonical, with a separator at its end
    std::atomic<int> m_refused = 0;
};

// Why printing failed, for a person and for the engine (a toolreason code, or empty).
struct PrintFailure
{
    QString message;
    std::string_view reason;
};

// Prints each HTML file to the PDF of the same index, `jobs` at a time, each side in its own
// off-the-record profile so that Chromium gives each its own page process. JavaScript is off
// and requests go through `filter`. Returns false with the failure when a page could not be
// loaded or printed or its PDF not written.
bool PrintParts(const QStringList &htmlFiles, const QStringList &pdfFiles,
                const QPageLayout &layout, int jobs, BookFolderOnly &filter, PrintFailure &failure);
