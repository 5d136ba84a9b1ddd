// The window as it is painted: the background around the controls, the
// picture buttons on it, the texts, the order of Tab and what screen readers
// hear. Runs at 100 % and, as ui_look_2x, at 200 %.
#include "cadsdialog.h"
#include "cmylistctrl.h"
#include "loadpngresource.h"
#include "uitestsupport.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalSpy>

namespace {

const QRgb kPale = qRgb(247, 251, 255);
const QRgb kLightBlue = qRgb(177, 224, 255);
const QRgb kPanelBorder = qRgb(100, 100, 100);
const QRgb kPanelInside = qRgb(243, 249, 255);

// A grab of the window, read in the window's own coordinates.
struct Shot
{
    QImage image;
    int ratio;

    explicit Shot(QWidget &window)
        : image(window.grab().toImage()), ratio(int(image.devicePixelRatio()))
    {}
    QRgb At(int x, int y) const { return image.pixel(x * ratio, y * ratio); }
    // The last device pixel of the logical one.
    QRgb AtEnd(int x, int y) const
    {
        return image.pixel(x * ratio + ratio - 1, y * ratio + ratio - 1);
    }
};

bool Near(QRgb a, QRgb b, int tolerance = 2)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

QString Text(QRgb colour)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(colour)).arg(qGreen(colour)).arg(qBlue(colour));
}

// How far a block of the window stands out from the backdrop behind it: the
// mean distance of its pixels from that row's backdrop colour.
double StandsOut(const QImage &shot, const QRect &block, const QImage &backdrop)
{
    double sum = 0;
    for (int y = block.top(); y <= block.bottom(); ++y) {
        const QRgb behind = backdrop.pixel(0, y);
        for (int x = block.left(); x <= block.right(); ++x) {
            const QRgb p = shot.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(behind)) + qAbs(qGreen(p) - qGreen(behind)) +
                   qAbs(qBlue(p) - qBlue(behind));
        }
    }
    return sum / (block.width() * block.height());
}

// The first and last column of a row that differ from the row's first pixel.
std::pair<int, int> Span(const QImage &image, int y)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (!Near(image.pixel(x, y), image.pixel(0, y), 8)) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    return {first, last};
}

#define EXPECT_NEAR_RGB(actual, expected, tolerance)                                               \
    QVERIFY2(Near(actual, expected, tolerance),                                                    \
             qPrintable(Text(actual) + QStringLiteral(" is not ") + Text(expected)))

} // namespace

class TestLook : public QObject
{
    Q_OBJECT

public:
    explicit TestLook(UiTestHome &home) : m_home(home) {}

public slots:
    void OpenUrl(const QUrl &url) { m_opened.append(url.toString()); }

private:
    struct Window : TestWindow
    {
        explicit Window(QSize size = QSize(1000, 700))
        {
            dialog.resize(size);
            dialog.show();
            if (!QTest::qWaitForWindowExposed(&dialog))
                qWarning("the window was not exposed");
        }
        template <typename T> T *Get(const char *name) { return Child<T>(dialog, name); }
        CxSkinButton *Button(const char *name) { return Get<CxSkinButton>(name); }
    };

    UiTestHome &m_home;
    QStringList m_opened;

    // The corners of a button, against what must show there.
    static void CheckCorners(const Shot &shot, QWidget *button,
                             const std::function<QRgb(int row)> &expected)
    {
        const QRect place = button->geometry();
        const int r = shot.ratio;
        const QPoint first = place.topLeft() * r;
        const QPoint last = (place.bottomRight() + QPoint(1, 1)) * r - QPoint(1, 1);
        for (const QPoint &corner :
             {first, QPoint(last.x(), first.y()), QPoint(first.x(), last.y()), last}) {
            const QRgb pixel = shot.image.pixel(corner);
            QVERIFY2(pixel == expected(corner.y()),
                     qPrintable(button->objectName() + QStringLiteral(" at ") +
                                QString::number(corner.x()) + "," + QString::number(corner.y()) +
                                ": " + Text(pixel) + " is not " + Text(expected(corner.y()))));
        }
    }

private slots:
    void backgroundAroundTheControls()
    {
        Window window;
        const Shot shot(window.dialog);
        const int w = window.dialog.width();
        const int h = window.dialog.height();
        const QRect ad = window.Get<QWidget>(ControlName::AdFrame)->geometry();
        const QRect list = window.Get<QWidget>(ControlName::FileList)->geometry();

        // The banner: its gradient's ends, all the way across.
        for (int x : {0, w / 2, w - 1}) {
            EXPECT_NEAR_RGB(shot.At(x, 0), qRgb(144, 195, 230), 0);
            EXPECT_NEAR_RGB(shot.AtEnd(x, 86), qRgb(87, 150, 195), 0);
        }
        // The 5-pixel strips under the banner, along the left and the bottom.
        for (int y : {87, 91})
            EXPECT_NEAR_RGB(shot.At(100, y), kLightBlue, 0);
        EXPECT_NEAR_RGB(shot.At(2, 95), kLightBlue, 2);
        EXPECT_NEAR_RGB(shot.At(4, h / 2), kLightBlue, 10);
        for (int x : {2, w / 2, w - 2})
            EXPECT_NEAR_RGB(shot.At(x, h - 3), kLightBlue, 0);

        // The options panel under the list: a grey border around its inside.
        const int top = list.y() + list.height();
        const int bottom = ad.y() + ad.height() - 1;
        const int right = list.x() + list.width() - 1;
        EXPECT_NEAR_RGB(shot.At(300, top), kPanelBorder, 0);
        EXPECT_NEAR_RGB(shot.AtEnd(300, bottom), kPanelBorder, 0);
        EXPECT_NEAR_RGB(shot.At(list.x(), top + 60), kPanelBorder, 0);
        EXPECT_NEAR_RGB(shot.AtEnd(right, top + 60), kPanelBorder, 0);
        EXPECT_NEAR_RGB(shot.At(20, top + 20), kPanelInside, 0);
        EXPECT_NEAR_RGB(shot.At(right - 10, bottom - 10), kPanelInside, 0);

        // The right-hand column: light blue at its ends, deeper in the middle.
        const int x = w - 3;
        EXPECT_NEAR_RGB(shot.At(x, 88), kLightBlue, 2);
        EXPECT_NEAR_RGB(shot.At(x, (87 + h) / 2), qRgb(101, 182, 252), 3);
        EXPECT_NEAR_RGB(shot.At(x, h - 6), kLightBlue, 2);
        EXPECT_NEAR_RGB(shot.At(ad.x() - 3, (87 + h) / 2), qRgb(101, 182, 252), 3);
    }

    // The banner's buttons show the backdrop's rows around their round
    // corners, so they blend into the banner; the Convert buttons the pale
    // colour.
    void buttonsBlendIn()
    {
        Window window;
        const Shot shot(window.dialog);
        const QImage backdrop(shot.ratio == 1 ? ":/bmp/218.png" : ":/bmp/218@2x.png");
        const auto backdropRow = [&](int row) { return backdrop.pixel(0, row); };
        for (const char *name :
             {ControlName::AddFiles, ControlName::AddFolder, ControlName::RemoveSelected,
              ControlName::RemoveAll, ControlName::Help}) {
            CheckCorners(shot, window.Button(name), backdropRow);
            const QRect place = window.Button(name)->geometry();
            QCOMPARE(shot.At(place.x() - 2, place.y()), backdropRow(place.y() * shot.ratio));
        }
        // Help's 77 x 37 face, stretched to its 80 x 35.
        QCOMPARE(window.Button(ControlName::Help)->size(), QSize(80, 35));
        for (const char *name : {ControlName::ConvertAll, ControlName::ConvertSelected})
            CheckCorners(shot, window.Button(name), [](int) { return kPale; });
    }

    void runningControlsReplaceTheConvertButtons()
    {
        Window window;
        const QString books = m_home.Path() + "/run";
        window.files = {CopyTo(Book("sample.azw"), books, "sample.azw")};
        QDir().mkpath(books + "/out");
        window.Get<QLineEdit>(ControlName::OutputFolder)->setText(books + "/out");
        QTest::mouseClick(window.Button(ControlName::AddFiles), Qt::LeftButton);
        QTest::mouseMove(&window.dialog, QPoint(window.dialog.width() / 2, 200));
        const Shot idle(window.dialog);
        QTest::mouseClick(window.Button(ControlName::ConvertAll), Qt::LeftButton);

        CxSkinButton *stop = window.Button(ControlName::Stop);
        QTRY_VERIFY_WITH_TIMEOUT(stop->isVisible(), 60000);
        const Shot shot(window.dialog);
        // The banner's buttons, out of use, look it: faint on the banner.
        const QImage backdrop(shot.ratio == 1 ? ":/bmp/218.png" : ":/bmp/218@2x.png");
        for (const char *name :
             {ControlName::AddFiles, ControlName::AddFolder, ControlName::RemoveSelected,
              ControlName::RemoveAll, ControlName::Help}) {
            const QRect place = window.Button(name)->geometry();
            const QRect pixels(place.topLeft() * shot.ratio, place.size() * shot.ratio);
            const double before = StandsOut(idle.image, pixels, backdrop);
            const double during = StandsOut(shot.image, pixels, backdrop);
            QVERIFY2(
                during < before * 0.7,
                qPrintable(QStringLiteral("%1: %2 against %3").arg(name).arg(during).arg(before)));
        }
        // Their lower corners, clear of the progress bar and Stop in their places.
        for (const char *name : {ControlName::ConvertAll, ControlName::ConvertSelected}) {
            const QRect place = window.Button(name)->geometry();
            for (const QPoint &point :
                 {place.bottomLeft() + QPoint(3, -3), place.bottomRight() + QPoint(-3, -3)})
                EXPECT_NEAR_RGB(shot.At(point.x(), point.y()), kPanelInside, 0);
        }
        const std::unique_ptr<QImage> face = LoadPngResource(165, shot.ratio);
        const QPoint centre = stop->geometry().center();
        const QPoint faceCentre = (centre - stop->geometry().topLeft()) * shot.ratio;
        QCOMPARE(shot.At(centre.x(), centre.y()), face->pixel(faceCentre));
        CheckCorners(shot, stop, [](int) { return kPale; });
        auto *bar = window.Get<QProgressBar>(ControlName::Progress);
        QVERIFY(bar->isVisible());
        QVERIFY(shot.At(bar->geometry().center().x(), bar->geometry().center().y()) !=
                kPanelInside);
        QVERIFY(WaitForRunEnd(window.dialog));
        QCOMPARE(window.messages.Texts, QStringList());
    }

    // No text runs past its control or into the next one.
    void textsFit()
    {
        Window window(QSize(850, 650));
        auto *label = window.Get<QLabel>(ControlName::OutputLabel);
        auto *source = window.Get<QRadioButton>(ControlName::SourceFolderOption);
        auto *customize = window.Get<QRadioButton>(ControlName::CustomizeOption);
        auto *box = window.Get<QLineEdit>(ControlName::OutputFolder);
        auto *browse = window.Get<QPushButton>(ControlName::Browse);
        auto *link = window.Get<QLabel>(ControlName::WebLink);
        for (QWidget *control : std::initializer_list<QWidget *>{label, source, customize, link}) {
            QVERIFY2(control->sizeHint().width() <= control->width(),
                     qPrintable(control->objectName()));
            QVERIFY2(control->sizeHint().height() <= control->height(),
                     qPrintable(control->objectName()));
        }
        QVERIFY(browse->fontMetrics().horizontalAdvance(browse->text()) + 8 <= browse->width());
        const auto before = [](QWidget *left, QWidget *right) {
            return left->geometry().right() < right->geometry().left();
        };
        QVERIFY(before(label, source));
        QVERIFY(before(label, customize));
        QVERIFY(before(customize, box));
        QVERIFY(before(box, browse));
        // The option texts read as one group.
        QCOMPARE(source->font(), customize->font());
        QCOMPARE(label->font(), customize->font());
    }

    void tabGoesAsAReaderDoes()
    {
        Window window;
        QWidget *first = window.Button(ControlName::AddFiles);
        first->setFocus(Qt::TabFocusReason);
        QStringList order;
        QWidget *focus = first;
        do {
            // Qt lets Tab into the two options once (arrows choose), at either
            // one. Every press goes on to the next stop: the link's label hands
            // its focus to its link at once.
            QString name = focus->objectName();
            if (name == ControlName::CustomizeOption)
                name = ControlName::SourceFolderOption;
            order.append(name);
            QTest::keyClick(focus, Qt::Key_Tab);
            focus = QApplication::focusWidget();
        } while (focus && focus != first && order.size() < 30);
        QCOMPARE(order,
                 QStringList({ControlName::AddFiles, ControlName::AddFolder,
                              ControlName::RemoveSelected, ControlName::RemoveAll,
                              ControlName::Help, ControlName::FileList, ControlName::PageSize,
                              ControlName::SourceFolderOption, ControlName::OutputFolder,
                              ControlName::Browse, ControlName::ConvertSelected,
                              ControlName::ConvertAll, ControlName::WebLink}));
    }

    // The labels are in the pictures; screen readers and tooltips still have
    // them, and Space presses every button.
    void buttonsKeepTheirNames()
    {
        QDesktopServices::setUrlHandler("https", this, "OpenUrl");
        Window window;
        const QList<std::pair<const char *, QString>> buttons = {
            {ControlName::AddFiles, "Add File(s)"},
            {ControlName::AddFolder, "Add Folder"},
            {ControlName::RemoveSelected, "Remove Selected"},
            {ControlName::RemoveAll, "Remove All"},
            {ControlName::Help, "Help"},
            {ControlName::ConvertSelected, "Convert Selected"},
            {ControlName::ConvertAll, "Convert All"},
            {ControlName::Stop, "Stop"},
        };
        for (const auto &[name, label] : buttons) {
            CxSkinButton *button = window.Button(name);
            QCOMPARE(button->text(), QString());
            QCOMPARE(button->toolTip(), label);
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
            QVERIFY(accessible);
            QCOMPARE(accessible->text(QAccessible::Name), label);
            QCOMPARE(accessible->role(), QAccessible::Button);
            if (!button->isVisible())
                continue; // Stop shows only during a run
            QSignalSpy clicks(button, &QAbstractButton::clicked);
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key_Space);
            QCOMPARE(clicks.count(), 1);
        }
        QCOMPARE(m_opened, QStringList(TARNWICK_WEBSITE_FOR_TESTS));
        QCOMPARE(window.messages.Texts,
                 QStringList({"Please add source files.", "Please add source files."}));
        QDesktopServices::unsetUrlHandler("https");
        m_opened.clear();

        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(window.List());
        QVERIFY(list);
        QCOMPARE(list->text(QAccessible::Name), QString("Books"));
        QCOMPARE(list->role(), QAccessible::Tree);
    }

    // A button reached by the keyboard wears a ring; one focused by a click
    // looks as it does without the focus.
    void focusRingForTheKeyboardOnly()
    {
        QDesktopServices::setUrlHandler("https", this, "OpenUrl");
        Window window;
        const char *names[] = {ControlName::AddFiles,       ControlName::AddFolder,
                               ControlName::RemoveSelected, ControlName::RemoveAll,
                               ControlName::Help,           ControlName::ConvertSelected,
                               ControlName::ConvertAll};
        QTest::mouseMove(&window.dialog, QPoint(window.dialog.width() / 2, 200));
        QMap<QString, QImage> plain;
        for (const char *name : names)
            plain[name] = window.Button(name)->grab().toImage();

        window.Get<QWidget>(ControlName::WebLink)->setFocus(Qt::TabFocusReason);
        for (const char *name : names) {
            CxSkinButton *button = window.Button(name);
            for (int presses = 0; QApplication::focusWidget() != button; ++presses) {
                QVERIFY2(presses < 8, name);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            QVERIFY2(button->ShowsFocusRing(), name);
            QVERIFY2(button->grab().toImage() != plain[name], name);
        }
        for (const char *name : names) {
            CxSkinButton *button = window.Button(name);
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY2(button->hasFocus() && !button->ShowsFocusRing(), name);
            QTest::mouseMove(&window.dialog, QPoint(window.dialog.width() / 2, 200));
            QTRY_VERIFY2(button->grab().toImage() == plain[name], name);
            // A key used on it shows where the keys go.
            QTest::keyClick(button, Qt::Key_Shift);
            QVERIFY2(button->ShowsFocusRing(), name);
        }
        QDesktopServices::unsetUrlHandler("https");
        m_opened.clear();
    }

    // The list's columns reach its right edge; a size ends clear of the path
    // beside it.
    void listColumnsToTheEdge()
    {
        Window window;
        const QString books = m_home.Path() + "/sizes";
        window.files = {MakeFile(books, "a.azw", 999 * 1024), MakeFile(books, "b.azw", 20 * 1024)};
        QTest::mouseClick(window.Button(ControlName::AddFiles), Qt::LeftButton);
        CMyListCtrl *list = window.List();
        QCOMPARE(list->header()->length(), list->viewport()->width());

        const QImage rows = list->viewport()->grab().toImage();
        const int r = int(rows.devicePixelRatio());
        const QRgb base = list->palette().color(QPalette::Base).rgb();
        const QRect cell = list->visualRect(list->model()->index(1, 1));
        int inked = 0;
        for (int y = cell.top() * r; y < (cell.bottom() + 1) * r; ++y) {
            for (int x = cell.left() * r; x < (cell.right() + 1) * r; ++x) {
                if (rows.pixel(x, y) == base)
                    continue;
                ++inked;
                QVERIFY2(x < (cell.right() + 1 - 4) * r,
                         qPrintable(QStringLiteral("ink at %1 of a cell ending at %2")
                                        .arg(x)
                                        .arg((cell.right() + 1) * r)));
            }
        }
        QVERIFY(inked > 0);
    }

    // Convert Selected and Convert All stand side by side, of one height; the
    // texts and options show the panel behind them, with no box of their own.
    void panelControlsSitOnThePanel()
    {
        Window window(QSize(850, 650));
        const Shot shot(window.dialog);
        CxSkinButton *convertAll = window.Button(ControlName::ConvertAll);
        CxSkinButton *convertSelected = window.Button(ControlName::ConvertSelected);
        QCOMPARE(convertAll->height(), convertSelected->height());
        QCOMPARE(convertAll->y(), convertSelected->y());
        // The faces' painted rows, down their middles.
        const auto paintedRows = [&](QWidget *button) {
            const QRect place = button->geometry();
            const int x = place.center().x();
            QList<int> rows;
            for (int y = place.top(); y <= place.bottom(); ++y) {
                if (!Near(shot.At(x, y), kPale, 3))
                    rows.append(y);
            }
            return std::pair{rows.first(), rows.last()};
        };
        QCOMPARE(paintedRows(convertAll), paintedRows(convertSelected));

        for (const char *name :
             {ControlName::PageSizeLabel, ControlName::OutputLabel, ControlName::SourceFolderOption,
              ControlName::CustomizeOption, ControlName::WebLink}) {
            const QRect place = window.Get<QWidget>(name)->geometry();
            for (const QPoint &corner : {place.topLeft(), place.topRight(), place.bottomRight()})
                EXPECT_NEAR_RGB(shot.At(corner.x(), corner.y()), kPanelInside, 0);
        }
    }

    // The advertisement's picture fills its panel: its own top and bottom
    // colours run on to the panel's edges, and it sits in the middle.
    void advertisementPictureFillsItsPanel()
    {
        Window window(QSize(1000, 800));
        const Shot shot(window.dialog);
        const CAdsDialog *panel = window.dialog.AdPanel;
        const QRect client(panel->mapTo(&window.dialog, panel->contentsRect().topLeft()),
                           panel->contentsRect().size());
        const QImage picture(shot.ratio == 1 ? ":/bmp/197.png" : ":/bmp/197@2x.png");
        const QRgb top = picture.pixel(0, 0);
        const QRgb bottom = picture.pixel(0, picture.height() - 1);
        for (int x : {client.left(), client.center().x(), client.right()}) {
            EXPECT_NEAR_RGB(shot.At(x, client.top()), top, 1);
            EXPECT_NEAR_RGB(shot.AtEnd(x, client.bottom()), bottom, 1);
        }

        // The widest row of the figure, found in the picture and in the panel.
        int widest = 0;
        for (int y = 0; y < picture.height(); ++y) {
            const auto [first, last] = Span(picture, y);
            if (last - first > Span(picture, widest).second - Span(picture, widest).first)
                widest = y;
        }
        const QPoint origin = client.topLeft() * shot.ratio;
        // Centred as Qt centres, in the window's own pixels.
        const int y = origin.y() +
                      (client.height() - picture.height() / shot.ratio) / 2 * shot.ratio + widest;
        const QImage row = shot.image.copy(origin.x(), y, client.width() * shot.ratio, 1);
        const auto [first, last] = Span(row, 0);
        const auto [pictureFirst, pictureLast] = Span(picture, widest);
        QCOMPARE(last - first, pictureLast - pictureFirst);
        const int left = first - pictureFirst;
        const int right = (row.width() - 1 - last) - (picture.width() - 1 - pictureLast);
        QVERIFY2(
            qAbs(left - right) <= shot.ratio, // an odd pixel to spare goes to one side
            qPrintable(QStringLiteral("%1 px left of the picture, %2 right").arg(left).arg(right)));
    }

    void iconAtManySizes()
    {
        Window window;
        const QList<QSize> sizes = window.dialog.windowIcon().availableSizes();
        for (int size : {16, 32, 48, 256})
            QVERIFY(sizes.contains(QSize(size, size)));
    }
};

TARNWICK_UI_TEST_MAIN(TestLook)
#include "test_look.moc"
