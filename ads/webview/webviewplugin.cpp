#include "webviewplugin.h"

#include "cadwebengineview.h"

#include <QByteArray>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace {

// Once, before the web engine starts.
void PrepareEngine()
{
    // The page is drawn by Qt Quick's software renderer. A view drawn through OpenGL would
    // need the window that holds it to have an OpenGL surface, and Qt would destroy the
    // window and make it again when the view joins it: a dialog open at that moment would
    // lose its parent and stay behind, modal, over a window that ignores every click. An
    // advertisement does not need the graphics card.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    // Chromium's log lines are its own business, not the terminal's; a level the user asks
    // for stays.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level") && !flags.contains("--enable-logging")) {
        flags += flags.isEmpty() ? "--log-level=3" : " --log-level=3";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
}

} // namespace

std::unique_ptr<AdWebView> WebViewPlugin::Create(QWidget *parent)
{
    static const bool prepared = (PrepareEngine(), true);
    Q_UNUSED(prepared);
    return std::make_unique<CAdWebEngineView>(parent);
}
