/*
 * Turns a picture number and a screen scale into a resource path, reads it, and marks the picture
 * with the ratio its file name implies. Faces and bitmaps settle on one file here; icons are given
 * both paths and leave the choice to QIcon.
 */
#include "loadpngresource.h"

#include <QFile>

namespace {

QString PlainPath(const QString &folder, int id)
{
    return QStringLiteral(":/%1/%2.png").arg(folder).arg(id);
}

QString DoubledPath(const QString &folder, int id)
{
    return QStringLiteral(":/%1/%2@2x.png").arg(folder).arg(id);
}

// The device pixel ratio of a picture read from the resource at path.
qreal RatioOf(const QString &path)
{
    return path.endsWith(QLatin1String("@2x.png")) ? 2 : 1;
}

} // namespace

QString ScaledResourcePath(const QString &folder, int id, qreal devicePixelRatio)
{
    if (devicePixelRatio > 1) {
        const QString doubled = DoubledPath(folder, id);
        if (QFile::exists(doubled))
            return doubled;
    }
    // Returned without a check that it exists, so a missing picture shows only when the caller
    // reads it.
    return PlainPath(folder, id);
}

std::unique_ptr<QImage> LoadPngResource(int id, qreal devicePixelRatio)
{
    const QString path = ScaledResourcePath(QStringLiteral("png"), id, devicePixelRatio);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray data = file.readAll();
    if (data.isEmpty())
        return nullptr;
    auto image = std::make_unique<QImage>(QImage::fromData(data, "PNG"));
    // The ratio follows the file found, not the screen: at a scale of 1.5 an @2x picture gets 2, a
    // plain one 1.
    if (!image->isNull())
        image->setDevicePixelRatio(RatioOf(path));
    return image;
}

QPixmap LoadBitmapResource(int id, qreal devicePixelRatio)
{
    const QString path = ScaledResourcePath(QStringLiteral("bmp"), id, devicePixelRatio);
    QPixmap bitmap(path);
    if (!bitmap.isNull())
        bitmap.setDevicePixelRatio(RatioOf(path));
    return bitmap;
}

QIcon LoadIconResource(const QString &folder, int id)
{
    QIcon icon;
    icon.addFile(PlainPath(folder, id));
    icon.addFile(DoubledPath(folder, id));
    return icon;
}
