/*
 * Paints one bitmap from its table row into an image the caller has made at the wanted scale.
 * DrawBitmap picks the painter by the row's fill; a stack looks up its parts and calls DrawBitmap
 * again for each. Mistakes in a stack's row end the program with a message, so no wrong picture is
 * saved.
 */
#include "bitmaps.h"

#include "supportpicture.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace artwork {

namespace {

// Mixes each channel by itself and rounds to the nearest: 144 to 87 at 0.5 is 115.5 and gives 116.
QRgb Mix(QRgb from, QRgb to, double t)
{
    const auto channel = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return qRgb(channel(qRed(from), qRed(to)), channel(qGreen(from), qGreen(to)),
                channel(qBlue(from), qBlue(to)));
}

// Row by row, so that the first and last rows are exactly the end colours and
// nothing is dithered.
void Gradient(QImage &image, const Bitmap &bitmap)
{
    const int rows = image.height();
    const int segments = bitmap.colourCount - 1;
    for (int y = 0; y < rows; ++y) {
        const double t = rows > 1 ? double(y) / (rows - 1) * segments : 0;
        // On the last row t equals segments; without the limit the next stop would be read past
        // the last one. Held back, t - segment is 1 and gives the end colour exactly.
        const int segment = std::min(int(t), segments - 1);
        const QRgb colour = Mix(bitmap.colours[segment], bitmap.colours[segment + 1], t - segment);
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::fill(line, line + image.width(), colour);
    }
}

void Panel(QImage &image, const Bitmap &bitmap, int scale)
{
    image.fill(bitmap.colours[0]);
    // The border is one unit, so it is scale pixels wide: 518 x 184 at 2x is 1036 x 368 with an
    // inside of 1032 x 364.
    QPainter(&image).fillRect(image.rect().adjusted(scale, scale, -scale, -scale),
                              QColor(bitmap.colours[1]));
}

void Stack(QImage &image, const Bitmap &bitmap, int scale, const LabelFont &regular,
           const LabelFont &bold)
{
    QPainter painter(&image);
    int top = 0;
    for (int id : bitmap.parts) {
        const Bitmap *part = FindBitmap(id);
        if (!part || part->width != bitmap.width) {
            std::fprintf(stderr, "bitmap %d: part %d is missing or of another width\n", bitmap.id,
                         id);
            std::exit(1);
        }
        QImage picture(part->width * scale, part->height * scale, image.format());
        DrawBitmap(picture, *part, scale, regular, bold);
        painter.drawImage(0, top, picture);
        top += picture.height();
    }
    // At 2x the backdrop's parts give 174 + 974 = 1148, twice 574. A shortfall would leave rows
    // unpainted.
    if (top != image.height()) {
        std::fprintf(stderr, "bitmap %d: its parts are not as tall as it is\n", bitmap.id);
        std::exit(1);
    }
}

} // namespace

// The image must already measure width and height times scale. The drawing program passes it in
// unfilled, so a new kind of fill has to cover every pixel.
void DrawBitmap(QImage &image, const Bitmap &bitmap, int scale, const LabelFont &regular,
                const LabelFont &bold)
{
    switch (bitmap.fill) {
    case Fill::Gradient:
        Gradient(image, bitmap);
        break;
    case Fill::Panel:
        Panel(image, bitmap, scale);
        break;
    case Fill::Stack:
        Stack(image, bitmap, scale, regular, bold);
        break;
    case Fill::SupportPicture: {
        QPainter painter(&image);
        painter.scale(scale, scale);
        DrawSupportPicture(painter, bitmap, regular, bold);
        break;
    }
    }
}

} // namespace artwork
