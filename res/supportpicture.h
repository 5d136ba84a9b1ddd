#pragma once

#include "artworktable.h"

class LabelFont;
class QPainter;

namespace artwork {

// A person with a headset above a caption that offers help by telephone.
void DrawSupportPicture(QPainter &painter, const Bitmap &bitmap, const LabelFont &regular,
                        const LabelFont &bold);

} // namespace artwork
