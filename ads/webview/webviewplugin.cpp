#include "webviewplugin.h"

#include "cadwebengineview.h"

std::unique_ptr<AdWebView> WebViewPlugin::Create(QWidget *parent)
{
    return std::make_unique<CAdWebEngineView>(parent);
}
