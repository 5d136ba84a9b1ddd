#include "cxskinbutton.h"

#include "loadpngresource.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {

// The face greyed towards its own lightness and half see-through, so that the
// backdrop shows through it: plainly out of use, still legible.
std::unique_ptr<QImage> Dimmed(const QImage &face)
{
    auto dimmed = std::make_unique<QImage>(face.convertToFormat(QImage::Format_ARGB32));
    for (int y = 0; y < dimmed->height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(dimmed->scanLine(y));
        for (int x = 0; x < dimmed->width(); ++x) {
            const QRgb pixel = line[x];
            const int grey = qGray(pixel);
            const auto toward = [grey](int channel) { return (channel + 3 * grey) / 4; };
            line[x] = qRgba(toward(qRed(pixel)), toward(qGreen(pixel)), toward(qBlue(pixel)),
                            qAlpha(pixel) * 9 / 20);
        }
    }
    dimmed->setDevicePixelRatio(face.devicePixelRatio());
    return dimmed;
}

} // namespace

CxSkinButton::CxSkinButton(QWidget *parent, Kind kind) : QPushButton(parent), m_kind(kind)
{
    // Hover is followed by every move, not only by entering.
    setMouseTracking(true);
}

CxSkinButton::~CxSkinButton() = default;

void CxSkinButton::SetSkinImages(int normal, int pressed, int over, int disabled)
{
    m_ids[Normal] = normal;
    m_ids[Pressed] = pressed;
    m_ids[Over] = over;
    m_ids[Disabled] = disabled;
    m_haveImages = true;
    LoadPictures(devicePixelRatioF());
    if (const QImage *face = m_pictures[Normal].get())
        resize(face->deviceIndependentSize().toSize());
    updateGeometry();
    update();
}

void CxSkinButton::LoadPictures(qreal devicePixelRatio)
{
    for (int slot = 0; slot < SlotCount; ++slot)
        m_pictures[slot] = LoadPngResource(m_ids[slot], devicePixelRatio);
    // A disabled face that is the normal one again would make a disabled
    // button look usable.
    const bool ownDisabledFace = m_pictures[Disabled] && m_ids[Disabled] != m_ids[Normal];
    m_dimmed = !ownDisabledFace && m_pictures[Normal] ? Dimmed(*m_pictures[Normal]) : nullptr;
    m_pictureRatio = devicePixelRatio;
}

void CxSkinButton::SetBackgroundBitmap(const QPixmap *bitmap)
{
    m_drawBackground = true;
    m_backdrop = bitmap;
    // Every pixel is painted here: nothing needs to be painted beneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
    update();
}

void CxSkinButton::SetBackgroundColor(const QColor &colour)
{
    m_drawBackground = true;
    m_backgroundColour = colour;
    setAttribute(Qt::WA_OpaquePaintEvent);
    update();
}

void CxSkinButton::SetCheck(bool check)
{
    m_checked = check && m_kind != Kind::PushButton;
    if (m_kind == Kind::RadioButton && m_checked && parentWidget()) {
        // The group is the button group, or else every control of the parent.
        QList<QWidget *> group;
        if (QButtonGroup *buttons = this->group()) {
            for (QAbstractButton *button : buttons->buttons())
                group.append(button);
        } else {
            group = parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        }
        for (QWidget *other : group) {
            if (other != this)
                QCoreApplication::postEvent(other, new QEvent(SkinUncheckEvent));
        }
    }
    update();
}

void CxSkinButton::IgnorePressesFor(int milliseconds)
{
    m_heedPresses.setRemainingTime(milliseconds);
}

QSize CxSkinButton::sizeHint() const
{
    if (const QImage *face = m_pictures[Normal].get())
        return face->deviceIndependentSize().toSize();
    return QPushButton::sizeHint();
}

bool CxSkinButton::event(QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool press =
        type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
        (type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space);
    if (press && IgnoresPresses()) {
        // Taken and dropped: nothing beneath the button gets it either.
        event->accept();
        return true;
    }
    if (type == SkinUncheckEvent) {
        if (m_checked) {
            m_checked = false;
            update();
        }
        return true;
    }
    return QPushButton::event(event);
}

const QImage *CxSkinButton::Picture(Slot slot) const
{
    if (slot == Disabled && m_dimmed)
        return m_dimmed.get();
    // A state without a picture of its own shows the normal one.
    if (const QImage *picture = m_pictures[slot].get())
        return picture;
    return m_pictures[Normal].get();
}

void CxSkinButton::PaintBackdrop(QPainter &painter)
{
    if (!m_backdrop || m_backdrop->isNull()) {
        painter.fillRect(rect(), m_backgroundColour);
        return;
    }
    m_placeInParent = QRect(parentWidget() ? mapTo(parentWidget(), QPoint()) : QPoint(), size());
    // The block at the button's own rows; the backdrop varies only downwards,
    // so it is taken from its first column.
    const qreal ratio = m_backdrop->devicePixelRatio();
    const QRectF block(0, m_placeInParent.top() * ratio, m_placeInParent.width() * ratio,
                       m_placeInParent.height() * ratio);
    painter.drawPixmap(QRectF(rect()), *m_backdrop, block);
}

void CxSkinButton::paintEvent(QPaintEvent *)
{
    // Moved to a screen of another scale: decode the pictures that suit it.
    if (m_haveImages && !qFuzzyCompare(devicePixelRatioF(), m_pictureRatio))
        LoadPictures(devicePixelRatioF());

    QPainter painter(this);
    if (m_drawBackground)
        PaintBackdrop(painter);

    // Focus does not change the face; a keyboard user sees a ring around it.
    Slot slot = Normal;
    if (!isEnabled())
        slot = Disabled;
    else if (isDown() || m_checked)
        slot = Pressed;
    else if (m_hovering)
        slot = Over;
    if (const QImage *picture = Picture(slot)) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), *picture, QRectF(picture->rect()));
    }

    if (!text().isEmpty()) {
        painter.setPen(isEnabled() ? palette().color(QPalette::ButtonText)
                                   : palette().color(QPalette::Disabled, QPalette::Text));
        painter.drawText(rect().adjusted(2, 0, -2, 0),
                         int(m_captionFormat | Qt::AlignVCenter) | Qt::TextSingleLine, text());
    }
    if (ShowsFocusRing())
        PaintFocusRing(painter);
}

void CxSkinButton::PaintFocusRing(QPainter &painter)
{
    // Dark blue on the light banner and panel, with a white line inside it
    // for the dark faces: seen on every face and backdrop of the window.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QRectF outer = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = qMin(6.0, outer.height() / 4);
    painter.setPen(QPen(QColor(10, 36, 106), 2));
    painter.drawRoundedRect(outer, radius, radius);
    painter.setPen(QPen(QColor(255, 255, 255, 230), 1));
    painter.drawRoundedRect(outer.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5, radius - 1.5);
}

void CxSkinButton::enterEvent(QEnterEvent *event)
{
    if (!m_pressing && !m_hovering) {
        m_hovering = true;
        update();
    }
    QPushButton::enterEvent(event);
}

void CxSkinButton::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QPushButton::leaveEvent(event);
}

void CxSkinButton::mouseMoveEvent(QMouseEvent *event)
{
    // While held, the base class follows the pointer off and back on the
    // button (pushed only while over it); otherwise a move starts hovering.
    if (!m_pressing && !m_hovering && rect().contains(event->position().toPoint())) {
        m_hovering = true;
        update();
    }
    QPushButton::mouseMoveEvent(event);
}

void CxSkinButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QPushButton::mousePressEvent(event);
        return;
    }
    m_hovering = false;
    // A click is no keyboard use: the ring goes, as it does on the web.
    m_keyboardFocus = false;
    QPushButton::mousePressEvent(event);
    m_pressing = true;
}

void CxSkinButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (m_pressing && hitButton(event->position().toPoint()))
            ChangeCheck();
        m_pressing = false;
    }
    QPushButton::mouseReleaseEvent(event);
}

void CxSkinButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second click of a double click presses again, and clicks again.
    mousePressEvent(event);
}

void CxSkinButton::focusInEvent(QFocusEvent *event)
{
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        m_keyboardFocus = true;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break; // back from another window: as it was
    default:
        m_keyboardFocus = false;
        break;
    }
    QPushButton::focusInEvent(event);
}

void CxSkinButton::focusOutEvent(QFocusEvent *event)
{
    // Losing the focus ends a press: the release that follows clicks nothing.
    if (m_pressing) {
        m_pressing = false;
        setDown(false);
        if (QWidget::mouseGrabber() == this)
            releaseMouse();
    }
    QPushButton::focusOutEvent(event);
}

void CxSkinButton::keyPressEvent(QKeyEvent *event)
{
    // Keys used on a button that a click focused show where they go.
    if (!m_keyboardFocus) {
        m_keyboardFocus = true;
        update();
    }
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat())
        ChangeCheck();
    QPushButton::keyPressEvent(event);
}

void CxSkinButton::ChangeCheck()
{
    if (m_kind == Kind::CheckBox)
        SetCheck(!m_checked);
    else if (m_kind == Kind::RadioButton)
        SetCheck(true);
}
