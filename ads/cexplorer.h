#pragma once

#include <QUrl>
#include <QWidget>
#include <memory>

class AdWebView;

// The panel's browser. Until its first navigation it is an empty, see-through
// control: the web view, and with it the web engine, is loaded and made only
// when a page is first asked for, so a panel that never reaches its server
// costs next to nothing. Reports the end of each navigation as
// NavigateComplete2 and DocumentComplete (it loaded) or NavigateError.
class CExplorer : public QWidget
{
    Q_OBJECT

public:
    explicit CExplorer(QWidget *parent = nullptr);
    ~CExplorer() override;

    // Whether pages can be shown at all: the web view's module is there and
    // the web engine can start in this process.
    static bool CanShowPages();

    void Navigate(const QUrl &address);
    // A navigation is under way.
    bool Busy() const;
    // The web view, once the first navigation has made it.
    QWidget *View() const;

signals:
    void NavigateComplete2(const QUrl &address);
    void DocumentComplete(const QUrl &address);
    void NavigateError(const QUrl &address, int statusCode);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool MakeView();

    std::unique_ptr<AdWebView> m_view;
};
