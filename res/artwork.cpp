// Draws every picture of the program from the tables in artworktable.cpp and
// writes them, each also at twice its size ("@2x"), with a resource file that
// lists them:
//   tarnwick_artwork OUTPUT-FOLDER REGULAR-FONT.ttf BOLD-FONT.ttf
// png/<id>.png are the button faces, bmp/<id>.png the bitmaps, mark/<id>.png
// the marks beside a book's Status and icon/128/<size>.png the application's
// icon; artwork.qrc names them all.
#include "artworktable.h"
#include "bitmaps.h"
#include "faces.h"
#include "glyphs.h"
#include "labelfont.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace artwork;

namespace {

constexpr int kScales[] = {1, 2};

QString Suffixed(const QString &name, int scale)
{
    return scale == 1 ? name + QStringLiteral(".png") : name + QStringLiteral("@2x.png");
}

// One size per look, the largest at which every label of that look fits, so
// that the buttons of a row read alike.
QMap<Look, qreal> LabelSizes(const LabelFont &bold)
{
    QMap<Look, qreal> sizes;
    for (const ButtonFace &face : ButtonFaces()) {
        const qreal fits = bold.Fit(QString::fromUtf8(face.label), PreferredLabelSize(face.look),
                                    LabelArea(face).width());
        sizes[face.look] = std::min(sizes.value(face.look, fits), fits);
    }
    return sizes;
}

class Writer
{
public:
    explicit Writer(const QString &folder) : m_folder(folder) {}

    bool Save(const QImage &image, const QString &name)
    {
        const QString path = m_folder + QLatin1Char('/') + name;
        if (!QDir().mkpath(QFileInfo(path).path()) || !image.save(path, "PNG")) {
            std::fprintf(stderr, "tarnwick_artwork: cannot write %s\n", qPrintable(path));
            return false;
        }
        m_written.append(name);
        return true;
    }

    bool SaveResourceList()
    {
        QSaveFile file(m_folder + QStringLiteral("/artwork.qrc"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
            return false;
        QByteArray text = "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
        for (const QString &name : m_written)
            text += "    <file>" + name.toUtf8() + "</file>\n";
        text += "</qresource>\n</RCC>\n";
        file.write(text);
        return file.commit();
    }

private:
    QString m_folder;
    QStringList m_written;
};

// A see-through picture of width x height at the scale, drawn in its own
// units (as at 1x).
QImage Drawn(int width, int height, int scale, const std::function<void(QPainter &)> &draw)
{
    QImage image(width * scale, height * scale, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    draw(painter);
    painter.end();
    return image;
}

bool DrawFaces(Writer &writer, const LabelFont &bold)
{
    const QMap<Look, qreal> labelSizes = LabelSizes(bold);
    for (const ButtonFace &face : ButtonFaces()) {
        for (int scale : kScales) {
            const QImage image = Drawn(face.width, face.height, scale, [&](QPainter &painter) {
                DrawButtonFace(painter, face, labelSizes[face.look], bold);
            });
            if (!writer.Save(image, Suffixed(QStringLiteral("png/%1").arg(face.id), scale)))
                return false;
        }
    }
    return true;
}

bool DrawBitmaps(Writer &writer, const LabelFont &regular, const LabelFont &bold)
{
    for (const Bitmap &bitmap : Bitmaps()) {
        for (int scale : kScales) {
            // Opaque pictures: no alpha channel in the files.
            QImage image(bitmap.width * scale, bitmap.height * scale, QImage::Format_RGB32);
            DrawBitmap(image, bitmap, scale, regular, bold);
            if (!writer.Save(image, Suffixed(QStringLiteral("bmp/%1").arg(bitmap.id), scale)))
                return false;
        }
    }
    return true;
}

bool DrawMarks(Writer &writer)
{
    for (const StatusMark &mark : StatusMarks()) {
        for (int scale : kScales) {
            const QImage image = Drawn(mark.size, mark.size, scale,
                                       [&](QPainter &painter) { DrawStatusMark(painter, mark); });
            if (!writer.Save(image, Suffixed(QStringLiteral("mark/%1").arg(mark.id), scale)))
                return false;
        }
    }
    return true;
}

bool DrawIcon(Writer &writer, const LabelFont &bold)
{
    for (int size : kIconSizes) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        DrawAppIcon(painter, size, bold);
        painter.end();
        if (!writer.Save(image, QStringLiteral("icon/%1/%2.png").arg(kIconId).arg(size)))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Drawing needs no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: tarnwick_artwork OUTPUT-FOLDER REGULAR-FONT BOLD-FONT\n");
        return 64;
    }
    LabelFont regular;
    LabelFont bold;
    for (auto [font, file] : {std::pair{&regular, argv[2]}, std::pair{&bold, argv[3]}}) {
        if (!font->Load(QString::fromLocal8Bit(file))) {
            std::fprintf(stderr, "tarnwick_artwork: cannot read the font %s\n", file);
            return 1;
        }
    }
    Writer writer(QString::fromLocal8Bit(argv[1]));
    const bool drawn = DrawFaces(writer, bold) && DrawBitmaps(writer, regular, bold) &&
                       DrawMarks(writer) && DrawIcon(writer, bold) && writer.SaveResourceList();
    return drawn ? 0 : 1;
}
