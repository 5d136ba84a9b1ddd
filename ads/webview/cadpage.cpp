/*
 * Confines a web page by its profile, its settings, refused requests and overridden callbacks. A
 * profile has to exist before the page; the constructor then applies the settings and connects the
 * refusals, so both are in place before an address is loaded. After that, acceptNavigationRequest
 * rules on navigations, sending clicked links outside and judging the rest by scheme, while the
 * interceptor set on the profile rules on what the page fetches.
 */
#include "cadpage.h"

#include "adrequestfilter.h"

#include <QDesktopServices>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>

namespace {

// The system's browser, for web addresses only.
void OpenOutside(const QUrl &url)
{
    // Other schemes are dropped without a word: openUrl would hand a file: or mailto: address to
    // whatever program the system has for it.
    if (AdRequestFilter::IsWebAddress(url))
        QDesktopServices::openUrl(url);
}

} // namespace

CAdPage::CAdPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent)
{
    ApplySettings();
    RefuseRequests();
}

QWebEngineProfile *CAdPage::MakeProfile(QObject *parent)
{
    // No storage name: off the record, so cache, cookies and storage live in
    // memory and end with the panel.
    auto *profile = new QWebEngineProfile(parent);
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    // The profile is made the filter's parent because setting an interceptor does not pass on its
    // ownership; the two end together.
    profile->setUrlRequestInterceptor(new AdRequestFilter(profile));
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                     [](QWebEngineDownloadRequest *download) { download->cancel(); });
    return profile;
}

void CAdPage::ApplySettings()
{
    using Setting = QWebEngineSettings;
    // The page's own settings: another page on the same profile would keep its own.
    QWebEngineSettings *s = settings();
    s->setAttribute(Setting::JavascriptEnabled, true);
    // Each is switched off explicitly, so the result does not depend on the engine's or the
    // profile's defaults.
    for (Setting::WebAttribute off :
         {Setting::JavascriptCanOpenWindows, Setting::JavascriptCanAccessClipboard,
          Setting::JavascriptCanPaste, Setting::LocalContentCanAccessRemoteUrls,
          Setting::LocalContentCanAccessFileUrls, Setting::PluginsEnabled,
          Setting::PdfViewerEnabled, Setting::FullScreenSupportEnabled,
          Setting::ScreenCaptureEnabled, Setting::AllowWindowActivationFromJavaScript,
          Setting::AllowGeolocationOnInsecureOrigins, Setting::AllowRunningInsecureContent,
          Setting::NavigateOnDropEnabled, Setting::ErrorPageEnabled, Setting::AutoLoadIconsForPage,
          Setting::TouchIconsEnabled,
          // Never in the way: no focus taken, no Tab stop, no scroll bars
          // (the page's viewport is exactly the panel).
          Setting::FocusOnNavigationEnabled, Setting::LinksIncludedInFocusChain,
          Setting::ShowScrollBars})
        s->setAttribute(off, false);
}

void CAdPage::RefuseRequests()
{
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl &origin, Feature feature) {
                // The denial is sent back, so the page's script gets an answer instead of waiting
                // for one.
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    // The connection goes on without a certificate, so a server that merely asks for one can still
    // answer.
    connect(this, &QWebEnginePage::selectClientCertificate, this,
            [](QWebEngineClientCertificateSelection selection) { selection.selectNone(); });
    // A window the user asked for opens in the system's browser; one the page
    // opens by itself opens nowhere. No window is ever made here.
    connect(this, &QWebEnginePage::newWindowRequested, this,
            [](QWebEngineNewWindowRequest &request) {
                if (request.isUserInitiated())
                    OpenOutside(request.requestedUrl());
            });
}

bool CAdPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // Tested before the scheme, so a clicked link leaves the page as it is, even a web link or one
    // inside a frame. A clicked link of another scheme goes nowhere, since OpenOutside ignores it.
    // Redirects and script navigations are no clicks and go on to the scheme test.
    if (type == NavigationTypeLinkClicked) {
        OpenOutside(url);
        return false;
    }
    if (AdRequestFilter::IsWebAddress(url))
        return true;
    // Frames of the page's own making.
    const QString scheme = url.scheme();
    // about:blank is let through in a frame but refused as the main page; file: is refused in
    // both.
    return !isMainFrame && (scheme == u"about" || scheme == u"data" || scheme == u"blob");
}

QStringList CAdPage::chooseFiles(FileSelectionMode, const QStringList &, const QStringList &)
{
    // An empty list means that nothing was chosen: no file dialog opens and the page gets no file.
    return {};
}

// Empty in place of the base class's message box, so the script simply runs on.
void CAdPage::javaScriptAlert(const QUrl &, const QString &) {}

bool CAdPage::javaScriptConfirm(const QUrl &, const QString &)
{
    // The same answer as pressing Cancel, given without a dialog.
    return false;
}

bool CAdPage::javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *)
{
    // Counts as cancelled, so the result string is left untouched.
    return false;
}

// Drops the page's console output, which the base class would put into the program's log.
void CAdPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                       const QString &)
{}
