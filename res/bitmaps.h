#pragma once

#include "artworktable.h"

class LabelFont;
class QImage;

namespace artwork {

// Draws a background bitmap, or the support picture, at `scale` times its
// size (the image must be that large).
void DrawBitmap(QImage &image, const Bitmap &bitmap, int scale, const LabelFont &regular,
                const LabelFont &bold);

} // namespace artwork
