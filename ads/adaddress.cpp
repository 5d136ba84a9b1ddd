/*
 * Turns a configured text into a checked host and port and builds the page's URL from them; text
 * that fails a check yields an empty host, which IsValid reports as false.
 */
#include "adaddress.h"

#include <QSettings>

QUrl AdAddress::Url() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(Host);
    // For QUrl, -1 means no port: 80 is left out of the URL, 8080 is written.
    url.setPort(Port == 80 ? -1 : Port);
    url.setPath(QStringLiteral("/ads/tarnwick/ads.php"));
    return url;
}

AdAddress AdAddress::Parse(const QString &text)
{
    const QString authority = text.trimmed();
    // Only a host and a port: no user, path, query or fragment may ride along.
    for (QChar c : {u'@', u'/', u'\\', u'?', u'#'}) {
        if (authority.contains(c))
            return {};
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setAuthority(authority, QUrl::StrictMode);
    const QString host = url.host(QUrl::EncodeUnicode);
    const int port = url.port(80);
    if (!url.isValid() || host.isEmpty() || port <= 0 || port > 65535)
        return {};
    return {host, uint16_t(port)};
}

AdAddress AdAddress::FromSettings()
{
    const QVariant setting = QSettings().value(QStringLiteral("AdServer"));
    // A setting that is present but empty gives no address; only an absent one falls back to the
    // built-in host.
    return Parse(setting.isValid() ? setting.toString() : QStringLiteral(TARNWICK_AD_HOST));
}
