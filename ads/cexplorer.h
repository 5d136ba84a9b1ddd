#pragma once

#include <QUrl>
#include <QWidget>

class CAdPage;
class QWebEngineProfile;
class QWebEngineView;

// The panel's browser. Until its first navigation it is an empty, see-through
// control: the web engine, its profile and its page are made only when a page
// is first asked for, so a panel that never reaches its server costs nothing.
// Reports the end of each navigation as NavigateComplete2 and DocumentComplete
// (it loaded) or NavigateError (a network error, an HTTP error status or a
// page process that died).
class CExplorer : public QWidget
{
    Q_OBJECT

public:
    explicit CExplorer(QWidget *parent = nullptr);
    ~CExplorer() override;

    // Whether pages can be shown at all: built with the web engine, and the
    // engine can start in this process.
    static bool CanShowPages();

    void Navigate(const QUrl &address);
    // A navigation is under way.
    bool Busy() const;
    // The web view, once the first navigation has made it.
    QWebEngineView *View() const;

signals:
    void NavigateComplete2(const QUrl &address);
    void DocumentComplete(const QUrl &address);
    void NavigateError(const QUrl &address, int statusCode);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
#if TARNWICK_ADS
    void MakeView();
#endif

    QWebEngineProfile *m_profile = nullptr;
    CAdPage *m_page = nullptr;
    QWebEngineView *m_view = nullptr;
    // A navigation of ours has not ended yet.
    bool m_navigating = false;
};
