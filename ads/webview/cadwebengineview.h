#pragma once

#include "adwebview.h"

#include <QObject>

class CAdPage;
class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineView;

// The page view on Qt WebEngine: an off-the-record profile, the contained
// page and the view, made together and ended in the reverse order.
class CAdWebEngineView : public QObject, public AdWebView
{
    Q_OBJECT

public:
    explicit CAdWebEngineView(QWidget *parent);
    ~CAdWebEngineView() override;

    QWidget *Widget() override;
    void Navigate(const QUrl &address) override;
    bool Busy() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OnLoadingChanged(const QWebEngineLoadingInfo &info);

    QWebEngineProfile *m_profile = nullptr;
    CAdPage *m_page = nullptr;
    QWebEngineView *m_view = nullptr;
    // A navigation of ours has not ended yet.
    bool m_navigating = false;
};
