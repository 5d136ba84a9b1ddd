#pragma once

#include <QUrl>
#include <QtPlugin>
#include <functional>
#include <memory>

class QWidget;

// The web page view. It comes from a module of its own, so that the program
// maps the web engine's libraries only once a page is first asked for.
class AdWebView
{
public:
    virtual ~AdWebView() = default;

    virtual QWidget *Widget() = 0;
    virtual void Navigate(const QUrl &address) = 0;
    // A navigation is under way.
    virtual bool Busy() const = 0;

    // How a navigation ends: loaded, or failed (a network error, an HTTP
    // error status with its code, an answer that was no page, a page process
    // that died). A navigation refused by the page's rules ends in neither.
    std::function<void(const QUrl &address)> Loaded;
    std::function<void(const QUrl &address, int statusCode)> Failed;
};

class AdWebViewFactory
{
public:
    virtual ~AdWebViewFactory() = default;
    virtual std::unique_ptr<AdWebView> Create(QWidget *parent) = 0;
};

#define AdWebViewFactory_iid "com.brimlow.Tarnwick.AdWebViewFactory/1"
Q_DECLARE_INTERFACE(AdWebViewFactory, AdWebViewFactory_iid)
