// The main window's look: the background bitmaps stretched around the
// controls, the picture buttons and the controls' colours.
#include "cmylistctrl.h"
#include "cquilloradlg.h"
#include "cxskinbutton.h"
#include "loadpngresource.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>

namespace {

constexpr int kBannerHeight = 87;
constexpr int kStrip = 5;

QPixmap LoadBitmap(int id, qreal devicePixelRatio)
{
    const QString path = ScaledResourcePath(QStringLiteral("bmp"), id, devicePixelRatio);
    QPixmap bitmap(path);
    if (path.endsWith(QLatin1String("@2x.png")))
        bitmap.setDevicePixelRatio(2);
    return bitmap;
}

// The first row below the rectangle (Qt's bottom() is its last row).
int Bottom(const QRect &rect)
{
    return rect.y() + rect.height();
}

} // namespace

void CQuilloraDlg::LoadBackgroundBitmaps()
{
    m_bitmapRatio = devicePixelRatioF();
    m_bitmap218 = LoadBitmap(218, m_bitmapRatio);
    m_bitmap141 = LoadBitmap(141, m_bitmapRatio);
    m_bitmap192 = LoadBitmap(192, m_bitmapRatio);
    m_bitmap191 = LoadBitmap(191, m_bitmapRatio);
    m_bitmap193 = LoadBitmap(193, m_bitmapRatio);
    m_bitmap194 = LoadBitmap(194, m_bitmapRatio);
    m_size141 = m_bitmap141.deviceIndependentSize().toSize();
}

void CQuilloraDlg::SetupSkinButtons()
{
    struct Skin
    {
        CxSkinButton *button;
        int normal, pressed, over, disabled;
        bool onBanner;
    };
    const Skin skins[] = {
        {m_addFiles, 144, 189, 143, 144, true},         {m_addFolder, 147, 145, 146, 147, true},
        {m_removeSelected, 162, 160, 161, 162, true},   {m_removeAll, 159, 157, 158, 159, true},
        {m_convertAll, 150, 148, 149, 150, false},      {m_stop, 165, 163, 164, 165, false},
        {m_convertSelected, 153, 151, 152, 153, false}, {m_help, 156, 154, 155, 156, true},
    };
    for (const Skin &skin : skins) {
        // The label is in the picture; it stays the button's name for screen
        // readers and its tooltip.
        const QString label = skin.button->text();
        skin.button->setAccessibleName(label);
        skin.button->setToolTip(label);
        skin.button->setText(QString());
        skin.button->SetSkinImages(skin.normal, skin.pressed, skin.over, skin.disabled);
        if (skin.onBanner)
            skin.button->SetBackgroundBitmap(&m_bitmap218);
        else
            skin.button->SetBackgroundColor(BackgroundBrush.color());
    }
}

void CQuilloraDlg::SetControlColours()
{
    // Where the window paints nothing it shows its pale colour. The texts,
    // the option buttons and Browse have no background of their own: the
    // panel's bitmap shows behind them, with no lighter box around them.
    QPalette window = palette();
    window.setBrush(QPalette::Window, BackgroundBrush);
    setPalette(window);
    m_adFrame->setAutoFillBackground(true);
}

void CQuilloraDlg::paintEvent(QPaintEvent *event)
{
    // Moved to a screen of another scale: take the bitmaps drawn for it.
    if (!qFuzzyCompare(devicePixelRatioF(), m_bitmapRatio))
        LoadBackgroundBitmaps();
    QPainter painter(this);
    DrawWindowBackground(painter, event->region());
}

void CQuilloraDlg::DrawWindowBackground(QPainter &painter, const QRegion &region)
{
    ListRect = m_fileList->geometry();
    AdFrameRect = m_adFrame->geometry();
    OptionsRect = QRect(ListRect.left(), Bottom(ListRect), ListRect.width(),
                        Bottom(AdFrameRect) - Bottom(ListRect));

    // The controls that paint every pixel of their own keep their places; the
    // others (texts, options, boxes with round corners) are painted over, and
    // draw themselves on the background. Of the Convert area only the buttons
    // showing are left out, so that the others' places are painted.
    QRegion clip = region.subtracted(ListRect).subtracted(AdFrameRect);
    const QWidget *cutOut[] = {m_addFolder, m_addFiles, m_removeSelected, m_removeAll, m_help};
    for (const QWidget *control : cutOut)
        clip -= control->geometry();
    if (RunControlsShown == 1) {
        clip -= m_stop->geometry();
    } else {
        clip -= m_convertSelected->geometry();
        clip -= m_convertAll->geometry();
    }
    painter.setClipRegion(clip);

    const int w = width();
    const int h = height();
    painter.drawPixmap(QRect(0, 0, w, kBannerHeight), m_bitmap191);
    painter.drawPixmap(QRect(0, kBannerHeight, w, kStrip), m_bitmap193);
    // Of the left strip's bitmap only its top rows, as many as the panel's bitmap has.
    const qreal ratio = m_bitmap194.devicePixelRatio();
    painter.drawPixmap(QRectF(0, kBannerHeight, kStrip, h - kBannerHeight), m_bitmap194,
                       QRectF(0, 0, kStrip * ratio, m_size141.height() * ratio));
    painter.drawPixmap(AdFrameRect.adjusted(-kStrip, -kStrip, kStrip, kStrip), m_bitmap192);
    painter.drawPixmap(QRect(0, Bottom(AdFrameRect), w, kStrip), m_bitmap193);
    painter.drawPixmap(OptionsRect, m_bitmap141);
}
