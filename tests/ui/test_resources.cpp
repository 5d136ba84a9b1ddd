// The pictures the build draws, and LoadPngResource reading them.
#include "loadpngresource.h"
#include "uitestsupport.h"

#include <QFile>
#include <QImage>
#include <QtEndian>

namespace {

// Filled by ReadHeader and compared field by field. The defaults match no picture the tests
// expect: 0 is a real colour type (grey) and a real interlace value, so those two start at -1 and
// an unreadable file cannot pass for a good one.
struct PngHeader
{
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colourType = -1;
    int interlace = -1;
};

// The PNG file's own header, as it is stored.
PngHeader ReadHeader(const QString &path)
{
    // The fixed start of a PNG is 33 bytes: 8 of signature, 4 of chunk length, 4 of chunk type, 13
    // of IHDR data and 4 of checksum. Anything shorter or different returns the defaults. The
    // checksum is not compared.
    QFile file(path);
    PngHeader header;
    if (!file.open(QIODevice::ReadOnly))
        return header;
    const QByteArray data = file.read(33);
    if (data.size() < 33 || !data.startsWith("\x89PNG\r\n\x1a\n") || data.mid(12, 4) != "IHDR")
        return header;
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    // PNG stores its numbers high byte first, so they are converted whatever the machine's byte
    // order. The IHDR data begins at byte 16: width, height from 20, then single bytes, with
    // compression and filter at 26 and 27 passed over.
    header.width = int(qFromBigEndian<quint32>(bytes + 16));
    header.height = int(qFromBigEndian<quint32>(bytes + 20));
    header.bitDepth = bytes[24];
    header.colourType = bytes[25];
    header.interlace = bytes[28];
    return header;
}

constexpr int kRgb = 2;
constexpr int kRgba = 6;

// The mean grey from 0 to 255, each pixel weighted by its alpha, so clear corners do not darken a
// face. An opaque pixel of grey 200 beside a fully clear one gives 200 * 255 / 255 = 200.
double Lightness(const QImage &image)
{
    double sum = 0;
    double weight = 0;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            sum += qGray(pixel) * qAlpha(pixel);
            weight += qAlpha(pixel);
        }
    }
    // An empty or wholly clear picture has no weight and counts as 0 instead of dividing by zero.
    return weight ? sum / weight : 0;
}

// Reads the picture at its single size, without going through LoadPngResource. A number with no
// picture gives a null image, whose Lightness is 0.
QImage Face(int id)
{
    return QImage(QStringLiteral(":/png/%1.png").arg(id));
}

} // namespace

// Runs two kinds of check. Some go through LoadPngResource and look at the image it returns, while
// the others open the embedded pictures directly, either as raw headers through ReadHeader or as
// pixels through QImage. The tests share no state, so their order does not matter.
class TestResources : public QObject
{
    Q_OBJECT

public:
    explicit TestResources(UiTestHome &) {}

private slots:
    // "found" is about the returned pointer, not about a readable picture: the empty resource
    // gives no pointer, while the damaged one gives a pointer to a null image of size 0 x 0.
    void loadPngResource_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<qreal>("imageRatio");
        QTest::newRow("missing") << 9990 << 1.0 << false << QSize() << 1.0;
        // Number 191 does exist, but under :/bmp, so this row shows that the lookup does not stray
        // there.
        QTest::newRow("a bitmap is no face") << 191 << 1.0 << false << QSize() << 1.0;
        QTest::newRow("empty") << 9998 << 1.0 << false << QSize() << 1.0;
        QTest::newRow("damaged") << 9999 << 1.0 << true << QSize(0, 0) << 1.0;
        QTest::newRow("good") << 9001 << 1.0 << true << QSize(30, 20) << 1.0;
        QTest::newRow("good at 200 %") << 9001 << 2.0 << true << QSize(60, 40) << 2.0;
        // A ratio between the two sizes takes the larger picture and keeps its own ratio: 60 x 40
        // pixels at 2.0 still cover 30 x 20 on the screen.
        QTest::newRow("at 150 % the sharper one") << 9001 << 1.5 << true << QSize(60, 40) << 2.0;
        // Without a double-size picture the single one comes back marked 1.0, not the 2.0 asked
        // for; marked 2.0, it would be drawn at half its size.
        QTest::newRow("no @2x picture") << 9002 << 2.0 << true << QSize(30, 20) << 1.0;
        QTest::newRow("a face of ours") << 144 << 1.0 << true << QSize(156, 44) << 1.0;
    }

    void loadPngResource()
    {
        QFETCH(int, id);
        QFETCH(qreal, ratio);
        QFETCH(bool, found);
        QFETCH(QSize, pixels);
        QFETCH(qreal, imageRatio);
        const std::unique_ptr<QImage> image = LoadPngResource(id, ratio);
        QCOMPARE(bool(image), found);
        // Rows that expect no image end here, so their pixels and imageRatio are never compared.
        if (!image)
            return;
        QCOMPARE(image->size(), pixels);
        QCOMPARE(image->isNull(), pixels.isEmpty());
        if (!image->isNull())
            QCOMPARE(image->devicePixelRatio(), imageRatio);
    }

    void everyCallDecodesAfresh()
    {
        const std::unique_ptr<QImage> first = LoadPngResource(9001);
        const std::unique_ptr<QImage> second = LoadPngResource(9001);
        QVERIFY(first && second);
        // Both images are alive, so equal addresses could only mean shared pixels. constBits is
        // needed because bits would detach a shared copy and make the addresses differ anyway.
        QVERIFY(first->constBits() != second->constBits());
        first->fill(Qt::black);
        QCOMPARE(second->pixel(0, 0), qRgb(220, 30, 30));
    }

    // Every picture the program embeds, at its size and in its colour type,
    // also at twice its size.
    void picturesAsTheWindowNeedsThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("colourType");
        const struct
        {
            QList<int> ids;
            QSize size;
        } faces[] = {
            {{143, 144, 189, 145, 146, 147, 160, 161, 162}, {156, 44}},
            {{157, 158, 159}, {138, 44}},
            {{148, 149, 150}, {144, 50}},
            {{163, 164, 165}, {39, 25}},
            {{151, 152, 153}, {186, 50}},
            {{154, 155, 156}, {77, 37}},
        };
        // Counts the rows as they are added, 9 + 5 * 3 = 24, so a number dropped from the lists
        // above is noticed.
        int count = 0;
        for (const auto &face : faces) {
            for (int id : face.ids) {
                const QString name = QStringLiteral(":/png/%1").arg(id);
                QTest::newRow(qPrintable(name)) << name << face.size << kRgba;
                ++count;
            }
        }
        QCOMPARE(count, 24);
        const struct
        {
            int id;
            QSize size;
        } bitmaps[] = {{191, {800, 87}},  {193, {800, 5}},   {194, {5, 2000}}, {192, {800, 487}},
                       {141, {518, 184}}, {218, {800, 574}}, {197, {245, 456}}};
        for (const auto &bitmap : bitmaps) {
            const QString name = QStringLiteral(":/bmp/%1").arg(bitmap.id);
            QTest::newRow(qPrintable(name)) << name << bitmap.size << kRgb;
        }
        // The Status marks of finished and failed books.
        for (int id : {231, 232}) {
            const QString name = QStringLiteral(":/mark/%1").arg(id);
            QTest::newRow(qPrintable(name)) << name << QSize(16, 16) << kRgba;
        }
    }

    void picturesAsTheWindowNeedsThem()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(int, colourType);
        for (int scale : {1, 2}) {
            // The rows carry names without an ending, and each is read twice: a face of 156 x 44
            // must have a second file of 312 x 88.
            const PngHeader header = ReadHeader(name + (scale == 1 ? ".png" : "@2x.png"));
            QCOMPARE(QSize(header.width, header.height), size * scale);
            QCOMPARE(header.bitDepth, 8);
            QCOMPARE(header.colourType, colourType);
            QCOMPARE(header.interlace, 0);
        }
    }

    void iconAtEverySize()
    {
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            // Only the file name follows the size, as in :/icon/128/16.png; the folder stays the
            // same.
            const PngHeader header = ReadHeader(QStringLiteral(":/icon/128/%1.png").arg(size));
            QCOMPARE(QSize(header.width, header.height), QSize(size, size));
            QCOMPARE(header.colourType, kRgba);
        }
    }

    // The backdrop is the banner over the right-hand column, row for row.
    void backdropIsBannerOverColumn()
    {
        const QImage backdrop(":/bmp/218.png");
        const QImage banner(":/bmp/191.png");
        const QImage column(":/bmp/192.png");
        for (int y : {0, 40, 86})
            QCOMPARE(backdrop.pixel(0, y), banner.pixel(0, y));
        // The banner is 87 rows high, so the column's first, middle and last rows lie at 87, 330
        // and 573 of the backdrop's 574.
        for (int y : {0, 243, 486})
            QCOMPARE(backdrop.pixel(0, 87 + y), column.pixel(0, y));
        QCOMPARE(backdrop.pixel(799, 573), column.pixel(799, 486));
    }

    // Over faces are brighter, Stop deepens when pressed, Help's pressed face
    // is its normal one, and a pressed face is the normal one moved one
    // pixel right and down.
    void facesPerState()
    {
        // Each row holds the normal, pressed and over face, in that order.
        const int buttons[][3] = {{144, 189, 143}, {147, 145, 146}, {162, 160, 161},
                                  {159, 157, 158}, {150, 148, 149}, {153, 151, 152},
                                  {165, 163, 164}, {156, 154, 155}};
        for (const auto &[normal, pressed, over] : buttons)
            QVERIFY2(Lightness(Face(over)) > Lightness(Face(normal)) + 2,
                     qPrintable(QString::number(over)));
        QVERIFY(Lightness(Face(163)) < Lightness(Face(165)) - 10);
        QCOMPARE(Face(154), Face(156));

        for (const auto &[normal, pressed] : {std::pair{144, 189}, std::pair{150, 148}}) {
            const QImage up = Face(normal);
            const QImage down = Face(pressed);
            // The label's and icon's middle rows, clear of the edges.
            const int y = up.height() / 2;
            int same = 0;
            // The margins keep x + 1 inside the picture. A face 156 wide has 134 columns compared,
            // x from 10 to 143, and more than 134 * 9 / 10 = 120 of them must match.
            for (int x = 10; x < up.width() - 12; ++x)
                same += up.pixel(x, y) == down.pixel(x + 1, y + 1) ? 1 : 0;
            QVERIFY2(same > (up.width() - 22) * 9 / 10, qPrintable(QString::number(pressed)));
        }

        // Remove All takes nothing away by a green plus: its faces are free of green.
        for (int id : {157, 158, 159}) {
            const QImage face = Face(id);
            int green = 0;
            for (int y = 0; y < face.height(); ++y) {
                for (int x = 0; x < face.width(); ++x) {
                    const QRgb p = face.pixel(x, y);
                    // Faint pixels are left out, and green must lead red by more than 40: (60,
                    // 110, 80) counts, (60, 100, 80) does not.
                    green +=
                        qAlpha(p) > 128 && qGreen(p) > qRed(p) + 40 && qGreen(p) > qBlue(p) ? 1 : 0;
                }
            }
            QVERIFY2(green == 0, qPrintable(QString::number(id)));
        }
    }
};

TARNWICK_UI_TEST_MAIN(TestResources)
#include "test_resources.moc"
