#include "cadwebengineview.h"

#include "cadpage.h"

#include <QChildEvent>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineView>

CAdWebEngineView::CAdWebEngineView(QWidget *parent)
    : m_profile(CAdPage::MakeProfile(nullptr)), m_page(new CAdPage(m_profile, nullptr)),
      m_view(new QWebEngineView(parent))
{
    connect(m_page, &QWebEnginePage::loadingChanged, this, &CAdWebEngineView::OnLoadingChanged);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status != QWebEnginePage::NormalTerminationStatus)
                    Failed(m_page->url(), 0);
            });
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    // A click may focus the page; Tab never enters it, nor the widgets the
    // view makes for each page process.
    m_view->setFocusPolicy(Qt::ClickFocus);
    for (QWidget *child : m_view->findChildren<QWidget *>())
        child->setFocusPolicy(Qt::ClickFocus);
    m_view->installEventFilter(this);
    m_view->setAcceptDrops(false);
}

CAdWebEngineView::~CAdWebEngineView()
{
    // The view before its page, the page before its profile.
    delete m_view;
    delete m_page;
    delete m_profile;
}

bool CAdWebEngineView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildPolished) {
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->setFocusPolicy(Qt::ClickFocus);
    }
    return QObject::eventFilter(watched, event);
}

QWidget *CAdWebEngineView::Widget()
{
    return m_view;
}

void CAdWebEngineView::Navigate(const QUrl &address)
{
    m_navigating = true;
    m_page->load(address);
}

bool CAdWebEngineView::Busy() const
{
    return m_page->isLoading();
}

void CAdWebEngineView::OnLoadingChanged(const QWebEngineLoadingInfo &info)
{
    const bool httpStatus = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        m_navigating = false;
        if (httpStatus && info.errorCode() >= 400)
            Failed(info.url(), info.errorCode());
        else
            Loaded(info.url());
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        m_navigating = false;
        Failed(info.url(), httpStatus ? info.errorCode() : 0);
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        // Ours stopped: the answer was no page (a download, refused). Another
        // stopped: a navigation refused here (a link sent to the system's
        // browser), the page unchanged.
        if (m_navigating) {
            m_navigating = false;
            Failed(info.url(), 0);
        }
        break;
    default:
        break;
    }
}
