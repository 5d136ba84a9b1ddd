#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Lets the advertisement page fetch only from the web: anything local (file:,
// qrc: and the like) is blocked, whoever asks for it.
class AdRequestFilter : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
    static bool IsWebAddress(const QUrl &url);
};
