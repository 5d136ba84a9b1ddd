/*
 * Draws the button glyphs, the status marks and the application icon as vector shapes, so that one
 * description serves every size. Each drawing function wraps its square in a Unit, which turns
 * fractions of the side into painter coordinates, and the helpers work from those points and
 * lengths. Shapes are painted back to front, later ones covering earlier ones. The public
 * functions save and restore the painter, so the helpers may leave their pens, brushes and clips
 * behind.
 */
#include "glyphs.h"

#include "labelfont.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace artwork {

namespace {

// Points of the box in fractions of its side.
struct Unit
{
    QRectF box;
    QPointF operator()(qreal x, qreal y) const
    {
        return {box.left() + x * box.width(), box.top() + y * box.height()};
    }
    // Lengths are measured by the width alone, so pen widths and radii match the points only in a
    // square box.
    qreal operator()(qreal length) const { return length * box.width(); }
};

QLinearGradient Vertical(const QRectF &area, const QColor &top, const QColor &bottom)
{
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

// Closing the path makes the pen draw the last edge back to the first point too, with a proper
// join there.
QPainterPath Polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

void PlusBadge(QPainter &p, const QPointF &centre, qreal radius)
{
    const QRectF disc(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    p.setPen(QPen(Qt::white, radius * 0.18));
    p.setBrush(Vertical(disc, QColor(112, 204, 90), QColor(34, 132, 40)));
    p.drawEllipse(disc);
    // Half the length of each bar. At radius 10 the bars are 11 long and 3.4 wide, and the flat
    // caps add nothing to that.
    const qreal arm = radius * 0.55;
    p.setPen(QPen(Qt::white, radius * 0.34, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(centre - QPointF(arm, 0), centre + QPointF(arm, 0));
    p.drawLine(centre - QPointF(0, arm), centre + QPointF(0, arm));
}

void Sheet(QPainter &p, const Unit &u)
{
    const QPainterPath sheet =
        Polygon({u(0.16, 0.04), u(0.62, 0.04), u(0.80, 0.22), u(0.80, 0.94), u(0.16, 0.94)});
    p.setPen(QPen(QColor(84, 116, 158), u(0.045)));
    p.setBrush(Vertical(u.box, QColor(255, 255, 255), QColor(224, 234, 246)));
    p.drawPath(sheet);
    p.setBrush(QColor(196, 212, 234));
    p.drawPath(Polygon({u(0.62, 0.04), u(0.62, 0.22), u(0.80, 0.22)}));
    p.setPen(QPen(QColor(150, 172, 200), u(0.04)));
    // The two lower lines stop at 0.52 because the badge's left edge is at 0.76 - 0.22 = 0.54; the
    // upper two pass above the badge and can run on to 0.68.
    for (qreal y : {0.36, 0.48, 0.60, 0.72})
        p.drawLine(u(0.27, y), u(y < 0.5 ? 0.68 : 0.52, y));
    PlusBadge(p, u(0.76, 0.76), u(0.22));
}

void Folder(QPainter &p, const Unit &u)
{
    p.setPen(QPen(QColor(126, 22, 18), u(0.04)));
    p.setBrush(QColor(168, 34, 28));
    p.drawPath(Polygon({u(0.06, 0.18), u(0.38, 0.18), u(0.46, 0.27), u(0.92, 0.27), u(0.92, 0.84),
                        u(0.06, 0.84)}));
    // The front flap is painted over the darker back and is wider at its top than at its bottom,
    // which makes the folder look open.
    p.setBrush(Vertical(u.box, QColor(246, 112, 86), QColor(196, 40, 32)));
    p.drawPath(Polygon({u(0.03, 0.38), u(0.95, 0.38), u(0.90, 0.86), u(0.08, 0.86)}));
    PlusBadge(p, u(0.78, 0.78), u(0.22));
}

// With `cross` false only the disc is drawn, for the covered discs of a pile.
void CrossInCircle(QPainter &p, const QPointF &centre, qreal radius, bool cross = true)
{
    const QRectF disc(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    p.setPen(QPen(QColor(136, 20, 18), radius * 0.09));
    p.setBrush(Vertical(disc, QColor(246, 98, 84), QColor(186, 26, 24)));
    p.drawEllipse(disc);
    if (!cross)
        return;
    const qreal arm = radius * 0.42;
    p.setPen(QPen(Qt::white, radius * 0.26, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    p.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
}

// Two arrows chasing each other round a circle.
void CirclingArrows(QPainter &p, const Unit &u, const QColor &ink)
{
    const QPointF centre = u(0.5, 0.5);
    const qreal radius = u(0.32);
    const QRectF ring(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Each arc covers 120 degrees, 30 to 150 and 210 to 330. The two gaps of 60 degrees leave room
    // for the arrowheads.
    for (qreal start : {30.0, 210.0}) {
        const qreal sweep = 120;
        QPainterPath arc;
        // Without this move the path would start at 0,0 and arcTo would add a line from there to
        // the arc.
        arc.arcMoveTo(ring, start);
        arc.arcTo(ring, start, sweep);
        p.setPen(QPen(ink, u(0.12), Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc);

        // The head points along the circle, anticlockwise as Qt counts angles.
        const qreal angle = (start + sweep) * std::numbers::pi / 180;
        // Angles count anticlockwise while y grows downwards, hence the negated sine. `along` is
        // the derivative of `radial` by the angle, the direction of travel: at 150 degrees it is
        // about (-0.5, 0.87), down and to the left.
        const QPointF radial(std::cos(angle), -std::sin(angle));
        const QPointF along(-std::sin(angle), -std::cos(angle));
        const QPointF end = centre + radius * radial;
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // The tip lies 0.20 ahead of the arc's end and the base 0.02 behind it, so head and stroke
        // overlap and no seam shows. The base is 0.30 wide against the stroke's 0.12.
        p.drawPath(Polygon({end + along * u(0.20), end + radial * u(0.15) - along * u(0.02),
                            end - radial * u(0.15) - along * u(0.02)}));
    }
}

} // namespace

// Only CirclingArrows uses `ink`; the other glyphs have fixed colours.
void DrawGlyph(QPainter &painter, Glyph glyph, const QRectF &box, const QColor &ink)
{
    const Unit u{box};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (glyph) {
    case Glyph::SheetPlus:
        Sheet(painter, u);
        break;
    case Glyph::FolderPlus:
        Folder(painter, u);
        break;
    case Glyph::CrossInCircle:
        CrossInCircle(painter, u(0.5, 0.5), u(0.44));
        break;
    case Glyph::CrossInCircles:
        // Remove Selected's cross in front of a pile of discs: all of them.
        CrossInCircle(painter, u(0.66, 0.32), u(0.28), false);
        // Each disc is larger than the one before and lies further down and to the left, so the
        // earlier ones still show at the upper right.
        CrossInCircle(painter, u(0.54, 0.44), u(0.32), false);
        CrossInCircle(painter, u(0.40, 0.58), u(0.38));
        break;
    case Glyph::CirclingArrows:
        CirclingArrows(painter, u, ink);
        break;
    case Glyph::QuestionMark: // drawn with its face, which owns its colours
    case Glyph::None:
        break;
    }
    painter.restore();
}

void DrawStatusMark(QPainter &painter, const StatusMark &mark)
{
    const Unit u{QRectF(0, 0, mark.size, mark.size)};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The margin of 0.06 keeps the disc's smoothed edge off the border of the square: at size 16
    // it runs from 0.96 to 15.04.
    const QRectF disc(u(0.06, 0.06), u(0.94, 0.94));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Vertical(disc, QColor(mark.top), QColor(mark.bottom)));
    painter.drawEllipse(disc);
    painter.setPen(QPen(Qt::white, u(0.14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (mark.mark) {
    case Mark::Finished:
        // The tick is a single polyline, so the round join applies at its corner; two separate
        // lines would merely overlap there.
        painter.drawPolyline(QPolygonF({u(0.29, 0.52), u(0.44, 0.67), u(0.72, 0.36)}));
        break;
    case Mark::Failed:
        painter.drawLine(u(0.33, 0.33), u(0.67, 0.67));
        painter.drawLine(u(0.33, 0.67), u(0.67, 0.33));
        break;
    }
    painter.restore();
}

void DrawAppIcon(QPainter &painter, int size, const LabelFont &bold)
{
    const Unit u{QRectF(0, 0, size, size)};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body(u(0.14, 0.05), u(0.88, 0.95));
    QPainterPath cover;
    cover.addRoundedRect(body, u(0.07), u(0.07));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Vertical(body, QColor(104, 168, 216), QColor(58, 118, 178)));
    painter.drawPath(cover);
    // The spine and bands are plain rectangles; the clip gives the spine the cover's rounded
    // corners.
    painter.setClipPath(cover);
    // The spine, the pages' edge and the red PDF band.
    painter.fillRect(QRectF(u(0.14, 0.05), u(0.27, 0.95)), QColor(34, 78, 136));
    painter.fillRect(QRectF(u(0.27, 0.86), u(0.88, 0.91)), QColor(246, 246, 240));
    const QRectF band(u(0.27, 0.40), u(0.88, 0.62));
    painter.fillRect(band, QColor(200, 40, 40));
    painter.setClipping(false);
    // The letters are 0.15 of the size, 4.8 pixels at 32. Below that the band stays blank, since
    // at 16 they would be just 2.4 pixels high.
    if (size >= 32)
        bold.DrawCentred(painter, band, QStringLiteral("PDF"), u(0.15), Qt::white);
    painter.restore();
}

} // namespace artwork
