#pragma once

#include "artworktable.h"

class LabelFont;
class QColor;
class QPainter;
class QRectF;

namespace artwork {

// Draws a button's icon into a square box; `ink` colours the line-drawn ones.
void DrawGlyph(QPainter &painter, Glyph glyph, const QRectF &box, const QColor &ink);

// A Status mark, filling its square.
void DrawStatusMark(QPainter &painter, const StatusMark &mark);

// The application's icon, a blue book with a red PDF band, filling a square
// of `size` pixels.
void DrawAppIcon(QPainter &painter, int size, const LabelFont &bold);

} // namespace artwork
