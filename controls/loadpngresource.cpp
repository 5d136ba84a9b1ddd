#include "loadpngresource.h"

#include <QFile>

QString ScaledResourcePath(const QString &folder, int id, qreal devicePixelRatio)
{
    const QString plain = QStringLiteral(":/%1/%2.png").arg(folder).arg(id);
    if (devicePixelRatio > 1) {
        const QString doubled = QStringLiteral(":/%1/%2@2x.png").arg(folder).arg(id);
        if (QFile::exists(doubled))
            return doubled;
    }
    return plain;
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
    if (!image->isNull() && path.endsWith(QLatin1String("@2x.png")))
        image->setDevicePixelRatio(2);
    return image;
}
