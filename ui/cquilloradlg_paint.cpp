// The main window's look: the background bitmaps stretched around the
// controls, the picture buttons and the controls' colours.
#include "cmylistctrl.h"
#include "cquilloradlg.h"
#include "cxskinbutton.h"
#include "loadpngresource.h"
#include "pictureids.h"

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

// The first row below the rectangle (Qt's bottom() is its last row).
int Bottom(const QRect &rect)
{
    return rect.y() + rect.height();
}

} // namespace

void CQuilloraDlg::LoadBackgroundBitmaps()
{
    m_bitmapRatio = devicePixelRatioF();
    m_bannerBackdrop = LoadBitmapResource(picture::kBannerBackdrop, m_bitmapRatio);
    m_optionsPanel = LoadBitmapResource(picture::kOptionsPanel, m_bitmapRatio);
    m_adColumn = LoadBitmapResource(picture::kAdColumn, m_bitmapRatio);
    m_banner = LoadBitmapResource(picture::kBanner, m_bitmapRatio);
    m_topStrip = LoadBitmapResource(picture::kTopStrip, m_bitmapRatio);
    m_sideStrip = LoadBitmapResource(picture::kSideStrip, m_bitmapRatio);
    m_optionsPanelSize = m_optionsPanel.deviceIndependentSize().toSize();
}

void CQuilloraDlg::SetupSkinButtons()
{
    struct Skin
    {
        CxSkinButton *button;
        picture::Faces faces;
        bool onBanner;
    };
    const Skin skins[] = {
        {m_addFiles, picture::kAddFiles, true},
        {m_addFolder, picture::kAddFolder, true},
        {m_removeSelected, picture::kRemoveSelected, true},
        {m_removeAll, picture::kRemoveAll, true},
        {m_convertAll, picture::kConvertAll, false},
        {m_stop, picture::kStop, false},
        {m_convertSelected, picture::kConvertSelected, false},
        {m_help, picture::kHelp, true},
    };
    for (const Skin &skin : skins) {
        // The label is in the picture; it stays the button's name for screen
        // readers and its tooltip.
        const QString label = skin.button->text();
        skin.button->setAccessibleName(label);
        skin.button->setToolTip(label);
        skin.button->setText(QString());
        // The disabled face is the normal one, which the button dims.
        const picture::Faces &faces = skin.faces;
        skin.button->SetSkinImages(faces.normal, faces.pressed, faces.over, faces.normal);
        if (skin.onBanner)
            skin.button->SetBackgroundBitmap(&m_bannerBackdrop);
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
    painter.drawPixmap(QRect(0, 0, w, kBannerHeight), m_banner);
    painter.drawPixmap(QRect(0, kBannerHeight, w, kStrip), m_topStrip);
    // Of the left strip's bitmap only its top rows, as many as the panel's bitmap has.
    const qreal ratio = m_sideStrip.devicePixelRatio();
    painter.drawPixmap(QRectF(0, kBannerHeight, kStrip, h - kBannerHeight), m_sideStrip,
                       QRectF(0, 0, kStrip * ratio, m_optionsPanelSize.height() * ratio));
    painter.drawPixmap(AdFrameRect.adjusted(-kStrip, -kStrip, kStrip, kStrip), m_adColumn);
    painter.drawPixmap(QRect(0, Bottom(AdFrameRect), w, kStrip), m_topStrip);
    painter.drawPixmap(OptionsRect, m_optionsPanel);
}
