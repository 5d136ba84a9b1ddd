#pragma once

#include <QDeadlineTimer>
#include <QEvent>
#include <QImage>
#include <QPushButton>
#include <array>
#include <memory>

class QPixmap;

// A button whose whole face, label included, is a picture: one for each of
// the normal, pressed, pointer-over and disabled states. The pictures are
// drawn smoothly scaled to the button over a backdrop: a block of a bitmap of
// the parent's, taken at the button's own rows, or a solid colour, so that
// round and shadowed edges blend into the window. A disabled state without a
// picture of its own shows the normal one dimmed. Reached by the keyboard it
// wears a focus ring; focused by a click it looks as it always does. It can
// also act as a check box or a radio button.
class CxSkinButton : public QPushButton
{
    Q_OBJECT

public:
    enum class Kind { PushButton, CheckBox, RadioButton };

    // Posted to the other buttons of a radio button's group when it is checked.
    static constexpr QEvent::Type SkinUncheckEvent = QEvent::Type(QEvent::User + 0x100);

    explicit CxSkinButton(QWidget *parent = nullptr, Kind kind = Kind::PushButton);
    ~CxSkinButton() override;

    // Loads the four pictures (each :/png/<id>.png) and sizes the button to
    // the normal one, keeping its place. A missing picture leaves its state
    // to the normal one; without a normal picture the size stays.
    void SetSkinImages(int normal, int pressed, int over, int disabled);
    // The backdrop: a bitmap of the parent, which must outlive the button.
    // It wins over a colour.
    void SetBackgroundBitmap(const QPixmap *bitmap);
    void SetBackgroundColor(const QColor &colour);

    // The check of the check-box and radio kinds; a push button stays
    // unchecked. Checking a radio button unchecks the others of its group.
    void SetCheck(bool check);
    int GetCheck() const { return m_checked ? 1 : 0; }

    // Lets presses pass unheeded for a while: a button that has just taken
    // another's place must not take a click that was meant for that one.
    void IgnorePressesFor(int milliseconds);
    bool IgnoresPresses() const { return !m_heedPresses.hasExpired(); }
    // Whether it shows its focus ring now: focused, and by the keyboard.
    bool ShowsFocusRing() const { return hasFocus() && m_keyboardFocus; }

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum Slot { Normal, Pressed, Over, Disabled, SlotCount };

    void LoadPictures(qreal devicePixelRatio);
    const QImage *Picture(Slot slot) const;
    void ChangeCheck();
    void PaintBackdrop(QPainter &painter);
    void PaintFocusRing(QPainter &painter);

    Qt::Alignment m_captionFormat = Qt::AlignHCenter;
    bool m_checked = false;
    Kind m_kind;
    bool m_hovering = false;
    bool m_pressing = false;
    bool m_drawBackground = false;
    QColor m_backgroundColour;
    const QPixmap *m_backdrop = nullptr;
    QRect m_placeInParent;
    std::array<int, SlotCount> m_ids{};
    std::array<std::unique_ptr<QImage>, SlotCount> m_pictures;
    // The normal face washed out, for a disabled state that shares it.
    std::unique_ptr<QImage> m_dimmed;
    // The screen scale the pictures were decoded for.
    qreal m_pictureRatio = 0;
    bool m_haveImages = false;
    QDeadlineTimer m_heedPresses; // expired: presses are heeded
    bool m_keyboardFocus = false; // the focus came, or was last used, by keys
};
