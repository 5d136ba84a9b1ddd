#include "cadsdialog.h"

#include "cexplorer.h"
#include "loadpngresource.h"
#include "pictureids.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPixmap>
#include <QTimerEvent>

namespace {

int g_firstInterval = 100;
int g_laterInterval = 4000;

// The support picture, drawn for the screen's scale; a plain stand-in of its
// size should the picture be missing.
QPixmap AdPicture(qreal devicePixelRatio)
{
    QPixmap shown = LoadBitmapResource(picture::kSupportPicture, devicePixelRatio);
    if (shown.isNull()) {
        shown = QPixmap(picture::kSupportPictureWidth, picture::kSupportPictureHeight);
        shown.fill(QColor(243, 249, 255));
    }
    return shown;
}

} // namespace

void CAdsDialog::SetTimerIntervals(int firstMs, int laterMs)
{
    g_firstInterval = firstMs;
    g_laterInterval = laterMs;
}

CAdsDialog::CAdsDialog(QWidget *parent) : QFrame(parent), m_address(AdAddress::FromSettings())
{
    setObjectName(QLatin1String(AdControlName::Panel));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);

    m_client = new QWidget(this);
    m_client->setAutoFillBackground(true);
    QPalette white = m_client->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_client->setPalette(white);

    // The picture first, so that the browser lies on top of it.
    Picture = new QLabel(m_client);
    Picture->setObjectName(QLatin1String(AdControlName::Picture));
    Picture->setAlignment(Qt::AlignCenter);
    Picture->setAutoFillBackground(true);
    Browser = new CExplorer(m_client);
    Browser->setObjectName(QLatin1String(AdControlName::Browser));
    connect(Browser, &CExplorer::NavigateComplete2, this, &CAdsDialog::OnNavigateComplete);
    connect(Browser, &CExplorer::DocumentComplete, this, &CAdsDialog::OnNavigateComplete);
    connect(Browser, &CExplorer::NavigateError, this, &CAdsDialog::OnNavigateError);
    LoadPicture();

    OnInitDialog();
}

CAdsDialog::~CAdsDialog()
{
    // A check still running ends on its own and writes only into m_check.
    if (CheckThread.joinable())
        CheckThread.detach();
}

void CAdsDialog::LoadPicture()
{
    m_pictureRatio = devicePixelRatioF();
    const QPixmap picture = AdPicture(m_pictureRatio);
    Picture->setPixmap(picture);
    const QImage rows = picture.toImage();
    m_pictureEdges = {rows.pixelColor(0, 0), rows.pixelColor(0, rows.height() - 1)};
    FitPicture();
}

void CAdsDialog::FitPicture()
{
    // The picture in the middle of the client area, which the colours of its
    // own top and bottom rows fill around it: its background runs on down
    // and up to the panel's edges, so the panel is all picture.
    Picture->setGeometry(m_client->rect());
    const qreal height = Picture->pixmap().deviceIndependentSize().height();
    const qreal top = (Picture->height() - height) / 2;
    QLinearGradient fill(0, top, 0, top + height);
    fill.setColorAt(0, m_pictureEdges.first);
    fill.setColorAt(1, m_pictureEdges.second);
    QPalette palette = Picture->palette();
    palette.setBrush(QPalette::Window, fill);
    Picture->setPalette(palette);
}

void CAdsDialog::paintEvent(QPaintEvent *event)
{
    // Moved to a screen of another scale: take the picture drawn for it.
    if (!qFuzzyCompare(devicePixelRatioF(), m_pictureRatio))
        LoadPicture();
    QFrame::paintEvent(event);
}

void CAdsDialog::OnInitDialog()
{
    if (!m_address.IsValid() || !CExplorer::CanShowPages()) {
        // Nothing could ever be shown: no checks, only the picture.
        Browser->hide();
        return;
    }
    m_timer.start(g_firstInterval, this);
}

void CAdsDialog::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QFrame::timerEvent(event);
        return;
    }
    // The previous check, if still running, goes on unwatched.
    if (CheckThread.joinable())
        CheckThread.detach();
    CheckThread = StartAdCheck(m_check, m_address.Host.toStdString(), m_address.Port);
    // The result of an earlier check: the one just started has not finished.
    // A navigation still loading is left to finish; starting it over at every
    // tick would never show a page that takes longer than a tick to load.
    if (!PageShown && m_check->Reachable.load() && !Browser->Busy()) {
        NavigationFailed = 0;
        Browser->Navigate(m_address.Url());
    }
    m_timer.start(g_laterInterval, this);
}

void CAdsDialog::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    m_client->setGeometry(contentsRect());
    // The page's viewport is the client area exactly: the view has no border
    // of its own and the page draws no scroll bars, so nothing needs cutting
    // off.
    Browser->setGeometry(m_client->rect());
    FitPicture();
}

void CAdsDialog::OnNavigateComplete()
{
    if (NavigationFailed)
        return;
    Picture->hide();
    Browser->show();
    PageShown = 1;
    // The page covers everything: no more background to erase.
    m_client->setAutoFillBackground(false);
}

void CAdsDialog::OnNavigateError()
{
    PageShown = 0;
    NavigationFailed = 1;
    m_client->setAutoFillBackground(true);
    Browser->hide();
    Picture->show();
    FitPicture();
}
