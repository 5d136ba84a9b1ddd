#include "cexplorer.h"

#include "webenginesandbox.h"

#include <QResizeEvent>

#if TARNWICK_ADS
#include "cadpage.h"

#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineView>
#endif

CExplorer::CExplorer(QWidget *parent) : QWidget(parent) {}

CExplorer::~CExplorer()
{
#if TARNWICK_ADS
    // The view before its page, the page before its profile.
    delete m_view;
    delete m_page;
    delete m_profile;
#endif
}

bool CExplorer::CanShowPages()
{
#if TARNWICK_ADS
    static const bool canStart = WebEngineCanStart(CurrentSandboxFacts());
    return canStart;
#else
    return false;
#endif
}

QWebEngineView *CExplorer::View() const
{
    return m_view;
}

bool CExplorer::Busy() const
{
#if TARNWICK_ADS
    return m_page && m_page->isLoading();
#else
    return false;
#endif
}

void CExplorer::Navigate(const QUrl &address)
{
#if TARNWICK_ADS
    if (!m_view)
        MakeView();
    m_navigating = true;
    m_page->load(address);
#else
    QMetaObject::invokeMethod(
        this, [this, address] { emit NavigateError(address, 0); }, Qt::QueuedConnection);
#endif
}

void CExplorer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
#if TARNWICK_ADS
    if (m_view)
        m_view->setGeometry(rect());
#endif
}

#if TARNWICK_ADS
void CExplorer::MakeView()
{
    m_profile = CAdPage::MakeProfile(nullptr);
    m_page = new CAdPage(m_profile, nullptr);
    connect(m_page, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo &info) {
                const bool httpStatus =
                    info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
                const bool httpError = httpStatus && info.errorCode() >= 400;
                switch (info.status()) {
                case QWebEngineLoadingInfo::LoadSucceededStatus:
                    m_navigating = false;
                    if (httpError) {
                        emit NavigateError(info.url(), info.errorCode());
                    } else {
                        emit NavigateComplete2(info.url());
                        emit DocumentComplete(info.url());
                    }
                    break;
                case QWebEngineLoadingInfo::LoadFailedStatus:
                    m_navigating = false;
                    emit NavigateError(info.url(), httpStatus ? info.errorCode() : 0);
                    break;
                case QWebEngineLoadingInfo::LoadStoppedStatus:
                    // Ours stopped: the answer was no page (a download,
                    // refused). Another stopped: a navigation refused here (a
                    // link sent to the system's browser), the page unchanged.
                    if (m_navigating) {
                        m_navigating = false;
                        emit NavigateError(info.url(), 0);
                    }
                    break;
                default:
                    break;
                }
            });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status != QWebEnginePage::NormalTerminationStatus)
                    emit NavigateError(m_page->url(), 0);
            });

    m_view = new QWebEngineView(this);
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setAcceptDrops(false);
    m_view->setGeometry(rect());
    m_view->show();
}
#endif
