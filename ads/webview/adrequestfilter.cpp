#include "adrequestfilter.h"

#include <QUrl>

bool AdRequestFilter::IsWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme();
    return scheme == u"http" || scheme == u"https";
}

void AdRequestFilter::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    // data: and blob: are the page's own bytes; ws: and wss: are the web too.
    const QString scheme = info.requestUrl().scheme();
    const bool allowed = IsWebAddress(info.requestUrl()) || scheme == u"data" ||
                         scheme == u"blob" || scheme == u"ws" || scheme == u"wss";
    if (!allowed)
        info.block(true);
}
