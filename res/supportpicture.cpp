/*
 * Paints the support picture: a vertical gradient, a round portrait drawn from simple shapes, and
 * two blocks of wrapped text below it. DrawSupportPicture lays these out from top to bottom, and
 * the height the headline takes decides where the note begins. The portrait's parts are painted
 * back to front, so their order matters.
 */
#include "supportpicture.h"

#include "labelfont.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace artwork {

namespace {

const QColor kSkin(236, 196, 162);
const QColor kHair(84, 58, 42);
const QColor kShirt(52, 112, 184);
const QColor kHeadset(54, 58, 70);

// The figure as a round portrait: everything is clipped to its disc.
void Figure(QPainter &p, const QPointF &centre, qreal radius)
{
    // Only the disc and its ring follow `radius`. The body parts are fixed distances from the
    // disc's top and centre line that suit a radius of 96; another radius would cut the figure
    // differently, not scale it.
    QPainterPath disc;
    disc.addEllipse(centre, radius, radius);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(198, 226, 250));
    p.drawPath(disc);
    p.save();
    p.setClipPath(disc);

    const qreal x = centre.x();
    const qreal top = centre.y() - radius;
    // Shoulders and shirt, then the neck and an open collar.
    QPainterPath torso;
    // The torso reaches down to top + 250, well past the disc's lower edge at top + 192, so the
    // clip gives it a round bottom.
    torso.moveTo(x - 96, top + 250);
    torso.cubicTo(x - 96, top + 170, x - 56, top + 148, x, top + 148);
    torso.cubicTo(x + 56, top + 148, x + 96, top + 170, x + 96, top + 250);
    torso.closeSubpath();
    p.setBrush(kShirt);
    p.drawPath(torso);
    p.setBrush(kSkin);
    // The neck is painted over the shirt; the collar and the head, painted later, cover its lower
    // and upper ends.
    p.drawRect(QRectF(x - 13, top + 112, 26, 42));
    QPainterPath collar;
    collar.moveTo(x - 22, top + 148);
    collar.lineTo(x, top + 176);
    collar.lineTo(x + 22, top + 148);
    collar.lineTo(x + 12, top + 145);
    collar.lineTo(x, top + 160);
    collar.lineTo(x - 12, top + 145);
    collar.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(collar);

    // Head, hair, eyes and a smile.
    const QPointF head(x, top + 84);
    p.setBrush(kSkin);
    p.drawEllipse(head, 33, 39);
    p.setBrush(kHair);
    // Qt counts these angles in sixteenths of a degree. The chord from 0 to 180 degrees fills the
    // upper half of its ellipse, so the hair ends in a straight fringe 16 above the head's centre,
    // clear of the eyes.
    p.drawChord(QRectF(head.x() - 35, head.y() - 44, 70, 56), 0, 180 * 16);
    p.setBrush(QColor(40, 40, 50));
    p.drawEllipse(head + QPointF(-12, 4), 3.2, 3.6);
    p.drawEllipse(head + QPointF(12, 4), 3.2, 3.6);
    p.setPen(QPen(QColor(150, 70, 60), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The arc from 205 to 335 degrees is centred on 270, the bottom of the ellipse, which curves
    // the mouth upwards at its ends.
    p.drawArc(QRectF(head.x() - 12, head.y() + 6, 24, 16), 205 * 16, 130 * 16);

    // The headset: a band over the head, two ear cups and a microphone boom.
    p.setPen(QPen(kHeadset, 6, Qt::SolidLine, Qt::RoundCap));
    // From 15 to 165 degrees, centred on the top. The band's ends come down about 39 to either
    // side of the head's centre, where the ear cups, 30 to 45 out, cover them.
    p.drawArc(QRectF(head.x() - 40, head.y() - 50, 80, 96), 15 * 16, 150 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kHeadset);
    p.drawRoundedRect(QRectF(head.x() - 45, head.y() - 12, 15, 28), 6, 6);
    p.drawRoundedRect(QRectF(head.x() + 30, head.y() - 12, 15, 28), 6, 6);
    QPainterPath boom;
    boom.moveTo(head.x() - 38, head.y() + 14);
    boom.cubicTo(head.x() - 36, head.y() + 34, head.x() - 22, head.y() + 38, head.x() - 10,
                 head.y() + 36);
    p.setPen(QPen(kHeadset, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(boom);
    p.setPen(Qt::NoPen);
    p.setBrush(kHeadset);
    // The microphone sits over the end of the boom and hides its cap.
    p.drawEllipse(QPointF(head.x() - 8, head.y() + 36), 5, 4);
    // Ends the clip to the disc before the ring is drawn over the portrait's edge.
    p.restore();

    p.setPen(QPen(QColor(255, 255, 255), 4));
    p.setBrush(Qt::NoBrush);
    // A pen 4 wide on a circle 2 smaller covers radius - 4 to radius, so the ring ends level with
    // the disc.
    p.drawEllipse(centre, radius - 2, radius - 2);
}

} // namespace

// Reads three entries of the bitmap's colours: the gradient's top and bottom and the headline.
void DrawSupportPicture(QPainter &painter, const Bitmap &bitmap, const LabelFont &regular,
                        const LabelFont &bold)
{
    const QRectF area(0, 0, bitmap.width, bitmap.height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(area.topLeft(), area.bottomLeft());
    background.setColorAt(0, QColor(bitmap.colours[0]));
    background.setColorAt(1, QColor(bitmap.colours[1]));
    painter.fillRect(area, background);

    const qreal radius = 96;
    const qreal top = 40;
    Figure(painter, QPointF(area.center().x(), top + radius), radius);

    // The text starts 30 below the portrait, at 40 + 192 + 30 = 262. In a picture 245 wide, the
    // margins of 14 leave lines of 217.
    const QRectF text = area.adjusted(14, top + 2 * radius + 30, -14, -10);
    const qreal headline = bold.DrawWrapped(painter, text, QString::fromUtf8(bitmap.caption), 21,
                                            26, QColor(bitmap.colours[2]));
    // The note follows 14 below the headline, however many lines that took: two lines of 26 put it
    // at 262 + 52 + 14 = 328.
    regular.DrawWrapped(painter, text.adjusted(4, headline + 14, -4, 0),
                        QString::fromUtf8(bitmap.note), 14, 19, QColor(70, 96, 130));
    painter.restore();
}

} // namespace artwork
