/*
 * A widget that makes its web view from a plugin at the first Navigate, then passes addresses,
 * size and busy state on to it. The view's callbacks come back out as this widget's signals.
 */
#include "cexplorer.h"

#include "adwebview.h"
#include "webenginesandbox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>
#include <QResizeEvent>

namespace {

// The web view's module lies beside the program; none in a build without the
// web engine.
QString ModulePath()
{
    const QString name = QStringLiteral(TARNWICK_WEBVIEW_MODULE);
    return name.isEmpty() ? QString() : QCoreApplication::applicationDirPath() + u'/' + name;
}

} // namespace

CExplorer::CExplorer(QWidget *parent) : QWidget(parent) {}

CExplorer::~CExplorer() = default;

bool CExplorer::CanShowPages()
{
    const QString module = ModulePath();
    // The cheap tests come first: without a module, the sandbox facts are not gathered.
    return !module.isEmpty() && QFileInfo::exists(module) &&
           WebEngineCanStart(CurrentSandboxFacts());
}

QWidget *CExplorer::View() const
{
    return m_view ? m_view->Widget() : nullptr;
}

bool CExplorer::Busy() const
{
    return m_view && m_view->Busy();
}

void CExplorer::Navigate(const QUrl &address)
{
    if (!m_view && !MakeView()) {
        // Queued, so the error arrives after Navigate has returned. m_view stays null, and the
        // next Navigate tries to make the view again.
        QMetaObject::invokeMethod(
            this, [this, address] { emit NavigateError(address, 0); }, Qt::QueuedConnection);
        return;
    }
    m_view->Navigate(address);
}

void CExplorer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_view)
        m_view->Widget()->setGeometry(rect());
}

bool CExplorer::MakeView()
{
    // Static: one loader serves all CExplorer objects, with the path worked out at the first call.
    static QPluginLoader module(ModulePath());
    auto *factory = qobject_cast<AdWebViewFactory *>(module.instance());
    if (!factory)
        return false;
    m_view = factory->Create(this);
    m_view->Loaded = [this](const QUrl &address) {
        emit NavigateComplete2(address);
        emit DocumentComplete(address);
    };
    m_view->Failed = [this](const QUrl &address, int statusCode) {
        emit NavigateError(address, statusCode);
    };
    QWidget *view = m_view->Widget();
    // This widget may have had its last resize before the view existed, so the view is given its
    // size here.
    view->setGeometry(rect());
    view->show();
    return true;
}
