/*
 * Paints one button face from its look and state. DrawButtonFace takes the colours from StyleOf
 * and then goes one of two ways: the Help look gets a disc with a question mark beside its word,
 * the other looks get a rounded slab with a glyph and a label on top. LabelArea is built on the
 * same disc and glyph boxes as the drawing, so a label's room can be measured before its size is
 * chosen and passed in.
 */
#include "faces.h"

#include "glyphs.h"
#include "labelfont.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace artwork {

namespace {

// The face leaves its last column and row free: a normal face casts its
// shadow there, a pressed one moves into it.
QRectF Body(const ButtonFace &face)
{
    // The half-pixel origin puts a one-pixel border on whole pixels: at width 100 the border's
    // centre runs from 0.5 to 98.5, which covers columns 0 to 98 and leaves column 99 free.
    return QRectF(0.5, 0.5, face.width - 2, face.height - 2);
}

qreal Radius(Look look)
{
    switch (look) {
    case Look::Banner:
        return 7;
    case Look::Convert:
        return 9;
    default:
        return 5;
    }
}

qreal GlyphSide(const ButtonFace &face)
{
    return face.look == Look::Convert ? face.height - 20 : face.height - 18;
}

// Centred on the height without the free bottom row. The face's height cancels out, so the top is
// 9.5 for Convert and 8.5 for the other looks.
QRectF GlyphBox(const ButtonFace &face)
{
    const qreal side = GlyphSide(face);
    return QRectF(face.look == Look::Convert ? 11 : 9, (face.height - 1 - side) / 2, side, side);
}

// The Help face: a disc with a question mark beside the word.
QRectF HelpDisc(const ButtonFace &face)
{
    const qreal side = face.height - 5;
    return QRectF(2, 2, side, side);
}

// Applies the style's shift itself, so the painter must not be translated by it yet.
void Slab(QPainter &p, const ButtonFace &face, const FaceStyle &style)
{
    const QRectF body = Body(face).translated(style.shift, style.shift);
    const qreal radius = Radius(face.look);
    p.setPen(Qt::NoPen);
    if (style.shift == 0) {
        p.setBrush(QColor(0, 0, 0, 56));
        p.drawRoundedRect(body.translated(1, 1), radius, radius);
    }
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, QColor(style.top));
    fill.setColorAt(1, QColor(style.bottom));
    p.setBrush(fill);
    p.setPen(QPen(QColor(style.border), 1));
    p.drawRoundedRect(body, radius, radius);

    // The gloss: a bright upper half fading downwards.
    const QRectF gloss = body.adjusted(1.5, 1.5, -1.5, -body.height() / 2);
    QLinearGradient shine(gloss.topLeft(), gloss.bottomLeft());
    shine.setColorAt(0, QColor(255, 255, 255, 170));
    shine.setColorAt(1, QColor(255, 255, 255, 36));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    // The gloss lies 1.5 inside the body, and its radius shrinks by the same amount so that the
    // corners stay parallel.
    p.drawRoundedRect(gloss, radius - 1.5, radius - 1.5);
}

void Label(QPainter &p, const LabelFont &bold, const QRectF &area, const QString &text, qreal size,
           const QColor &colour)
{
    // Light text stands out by a shadow below it, dark text by a highlight.
    const bool light = colour.lightness() > 128;
    const QColor relief = light ? QColor(0, 0, 0, 96) : QColor(255, 255, 255, 140);
    bold.DrawCentred(p, area.translated(light ? 1 : 0, 1), text, size, relief);
    bold.DrawCentred(p, area, text, size, colour);
}

void HelpFace(QPainter &p, const ButtonFace &face, const FaceStyle &style, qreal labelSize,
              const LabelFont &bold)
{
    const QRectF disc = HelpDisc(face);
    if (style.glow) {
        // The glow holds full strength up to 0.6 of its reach. For a disc 20 wide the reach is 14
        // and the fade starts at 8.4, under the disc that is painted over it next, so only the
        // fading rim shows.
        const qreal reach = disc.width() / 2 + 4;
        QRadialGradient glow(disc.center(), reach);
        glow.setColorAt(0.6, QColor(255, 255, 255, 190));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(disc.center(), reach, reach);
    }
    QLinearGradient fill(disc.topLeft(), disc.bottomLeft());
    fill.setColorAt(0, QColor(style.top));
    fill.setColorAt(1, QColor(style.bottom));
    p.setPen(QPen(QColor(style.border), 1.5));
    p.setBrush(fill);
    // Half the pen's width comes off each side, which keeps the outline inside the disc.
    p.drawEllipse(disc.adjusted(0.75, 0.75, -0.75, -0.75));
    bold.DrawCentred(p, disc.translated(0, 0.5), QStringLiteral("?"), disc.height() * 0.7,
                     QColor(style.border));
    Label(p, bold, LabelArea(face), QString::fromUtf8(face.label), labelSize, QColor(style.label));
}

} // namespace

QRectF LabelArea(const ButtonFace &face)
{
    const qreal height = face.height - 1;
    switch (face.look) {
    case Look::Help: {
        // The disc ends at height - 3, so the word starts at x = height, for example 25 on a face
        // 25 high.
        const qreal left = HelpDisc(face).right() + 3;
        return QRectF(left, 0, face.width - 2 - left, height);
    }
    case Look::Stop:
        return QRectF(3, 0, face.width - 7, height);
    default: {
        // Both glyph sizes give the same left edge, height - 4. On a face 40 high that is 9 + 22 +
        // 5 = 36 for a plain look and 11 + 20 + 5 = 36 for Convert.
        const qreal left = GlyphBox(face).right() + 5;
        return QRectF(left, 0, face.width - 8 - left, height);
    }
    }
}

qreal PreferredLabelSize(Look look)
{
    switch (look) {
    case Look::Banner:
        return 13;
    case Look::Convert:
        return 15;
    case Look::Stop:
        return 10;
    case Look::Help:
        return 13;
    }
    return 12;
}

void DrawButtonFace(QPainter &painter, const ButtonFace &face, qreal labelSize,
                    const LabelFont &bold)
{
    const FaceStyle &style = StyleOf(face.look, face.state);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (face.look == Look::Help) {
        HelpFace(painter, face, style, labelSize, bold);
    } else {
        Slab(painter, face, style);
        // The slab has already moved itself; the glyph and label boxes are unshifted and move by
        // this translation. Placed before Slab, it would shift the slab twice.
        painter.translate(style.shift, style.shift);
        DrawGlyph(painter, face.glyph, GlyphBox(face), QColor(style.label));
        Label(painter, bold, LabelArea(face), QString::fromUtf8(face.label), labelSize,
              QColor(style.label));
    }
    painter.restore();
}

} // namespace artwork
