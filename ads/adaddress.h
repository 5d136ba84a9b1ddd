#pragma once

#include <QString>
#include <QUrl>
#include <cstdint>

// The advertising server: the host (and port) that the connectivity check
// connects to and whose page the panel shows.
struct AdAddress
{
    QString Host; // as a resolver takes it: ASCII, an IPv6 address without brackets
    uint16_t Port = 80;

    // False when no server is configured: the panel then contacts nobody.
    bool IsValid() const { return !Host.isEmpty(); }
    // http://host[:port]/ads/tarnwick/ads.php
    QUrl Url() const;

    // "host" or "host:port" ("[v6-address]:port" too); anything else is no
    // address.
    static AdAddress Parse(const QString &text);
    // The AdServer setting, read once at start and never written; when it is
    // absent, the server the program was built with.
    static AdAddress FromSettings();
};
