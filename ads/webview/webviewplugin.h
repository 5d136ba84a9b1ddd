#pragma once

#include "adwebview.h"

#include <QObject>

// The module's entry: makes the web engine's page views.
class WebViewPlugin : public QObject, public AdWebViewFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID AdWebViewFactory_iid)
    Q_INTERFACES(AdWebViewFactory)

public:
    std::unique_ptr<AdWebView> Create(QWidget *parent) override;
};
