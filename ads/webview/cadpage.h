#pragma once

#include <QWebEnginePage>

class QWebEngineProfile;

// The advertisement page, contained: it runs JavaScript and nothing more. It
// cannot reach local files, open windows inside the program, keep anything
// on disk, download, show dialogs or be granted any permission. A link the
// user follows opens in the system's browser.
class CAdPage : public QWebEnginePage
{
    Q_OBJECT

public:
    CAdPage(QWebEngineProfile *profile, QObject *parent);

    // An off-the-record profile that keeps nothing and downloads nothing.
    static QWebEngineProfile *MakeProfile(QObject *parent);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg,
                          const QString &defaultValue, QString *result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;

private:
    void ApplySettings();
    void RefuseRequests();
};
