#pragma once

#include "artworktable.h"

#include <QRectF>

class LabelFont;
class QPainter;

namespace artwork {

// Where a face's label goes (unshifted), and the size a look's labels are
// drawn at when they fit.
QRectF LabelArea(const ButtonFace &face);
qreal PreferredLabelSize(Look look);

// Draws the whole face in its own coordinates, 0,0 to width,height.
void DrawButtonFace(QPainter &painter, const ButtonFace &face, qreal labelSize,
                    const LabelFont &bold);

} // namespace artwork
