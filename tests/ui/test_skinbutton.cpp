// CxSkinButton through real mouse and key events, with test faces of one
// colour each: 9001 normal, 9002 pressed, 9003 over, 9004 disabled (30 x 20),
// 9011 to 9014 the same at 40 x 16, 9005 transparent.
#include "cxskinbutton.h"
#include "uitestsupport.h"

#include <QSignalSpy>

namespace {

const QRgb kNormal = qRgb(220, 30, 30);
const QRgb kPressed = qRgb(30, 200, 30);
const QRgb kOver = qRgb(30, 30, 220);
const QRgb kDisabled = qRgb(128, 128, 128);

QRgb FaceOf(QWidget *button)
{
    const QImage image = button->grab().toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}

// A shown window with a button in it, away from the pointer.
struct Stage
{
    QWidget window;
    CxSkinButton *button;
    QPushButton *other;
    QSignalSpy clicks;

    explicit Stage(CxSkinButton::Kind kind = CxSkinButton::Kind::PushButton)
        : button(new CxSkinButton(&window, kind)), other(new QPushButton(&window)),
          clicks(button, &QAbstractButton::clicked)
    {
        window.resize(200, 120);
        button->move(40, 30);
        button->SetSkinImages(9001, 9002, 9003, 9004);
        other->setGeometry(120, 80, 60, 30);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::mouseMove(&window, QPoint(5, 5));
    }
    QPoint Outside() const { return QPoint(-20, -20); }
};

} // namespace

class TestSkinButton : public QObject
{
    Q_OBJECT

public:
    explicit TestSkinButton(UiTestHome &) {}

private slots:
    void sizedToItsNormalPicture()
    {
        Stage stage;
        CxSkinButton *button = stage.button;
        QCOMPARE(button->size(), QSize(30, 20));
        QCOMPARE(button->pos(), QPoint(40, 30));
        QCOMPARE(FaceOf(button), kNormal);

        // Again: all four pictures are replaced.
        button->SetSkinImages(9011, 9012, 9013, 9014);
        QCOMPARE(button->size(), QSize(40, 16));
        QCOMPARE(FaceOf(button), qRgb(230, 230, 20));
        button->setEnabled(false);
        QCOMPARE(FaceOf(button), qRgb(10, 10, 10));
        button->setEnabled(true);

        // A missing normal picture keeps the size; a damaged one sizes the
        // button to nothing.
        button->SetSkinImages(9990, 9002, 9003, 9004);
        QCOMPARE(button->size(), QSize(40, 16));
        button->SetSkinImages(9999, 9002, 9003, 9004);
        QCOMPARE(button->size(), QSize(0, 0));
    }

    void facesFollowThePointer()
    {
        Stage stage;
        CxSkinButton *button = stage.button;
        const QPoint inside(10, 10);
        QTest::mouseMove(button, inside);
        QTRY_COMPARE(FaceOf(button), kOver);

        QTest::mousePress(button, Qt::LeftButton, {}, inside);
        QCOMPARE(FaceOf(button), kPressed);
        // Dragged off: the normal face, and no click on release there.
        QTest::mouseMove(button, stage.Outside());
        QVERIFY(!button->isDown());
        QCOMPARE(FaceOf(button), kNormal);
        // Dragged back: pressed again.
        QTest::mouseMove(button, inside);
        QCOMPARE(FaceOf(button), kPressed);
        QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
        QCOMPARE(stage.clicks.count(), 1);
        // Released over it: normal until the pointer moves again.
        QCOMPARE(FaceOf(button), kNormal);
        QTest::mouseMove(button, inside + QPoint(3, 0));
        QTRY_COMPARE(FaceOf(button), kOver);

        QTest::mousePress(button, Qt::LeftButton, {}, inside);
        QTest::mouseMove(button, stage.Outside());
        QTest::mouseRelease(button, Qt::LeftButton, {}, stage.Outside());
        QCOMPARE(stage.clicks.count(), 1);

        QTest::mouseMove(&stage.window, QPoint(5, 5));
        QTRY_COMPARE(FaceOf(button), kNormal);

        // Disabled: its own face, never the over face.
        button->setEnabled(false);
        QTest::mouseMove(button, inside);
        QCOMPARE(FaceOf(button), kDisabled);
    }

    void doubleClickIsTwoClicks()
    {
        Stage stage;
        QTest::mouseClick(stage.button, Qt::LeftButton);
        QTest::mouseDClick(stage.button, Qt::LeftButton);
        QTest::mouseRelease(stage.button, Qt::LeftButton);
        QCOMPARE(stage.clicks.count(), 2);
    }

    void pressesLetPassForAWhile()
    {
        Stage stage;
        CxSkinButton *button = stage.button;
        button->setFocus();
        button->IgnorePressesFor(3600 * 1000);
        QVERIFY(button->IgnoresPresses());
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseDClick(button, Qt::LeftButton);
        QTest::mouseRelease(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(stage.clicks.count(), 0);

        button->IgnorePressesFor(0);
        QVERIFY(!button->IgnoresPresses());
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(stage.clicks.count(), 2);
    }

    void losingFocusEndsThePress()
    {
        Stage stage;
        CxSkinButton *button = stage.button;
        button->setFocus();
        QTest::mousePress(button, Qt::LeftButton);
        QVERIFY(button->isDown());
        stage.other->setFocus();
        QVERIFY(!button->isDown());
        QCOMPARE(FaceOf(button), kNormal);
        QTest::mouseRelease(button, Qt::LeftButton);
        QCOMPARE(stage.clicks.count(), 0);
    }

    // Focus by a click leaves the look alone; by the keyboard it draws a ring
    // around the same face. Space presses either way.
    void focusRingForKeysOnly()
    {
        Stage stage;
        CxSkinButton *button = stage.button;
        const QImage unfocused = button->grab().toImage();
        button->setFocus(Qt::MouseFocusReason);
        QVERIFY(button->hasFocus() && !button->ShowsFocusRing());
        QCOMPARE(button->grab().toImage(), unfocused);

        stage.other->setFocus();
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->ShowsFocusRing());
        const QImage ringed = button->grab().toImage();
        QVERIFY(ringed != unfocused);
        QCOMPARE(FaceOf(button), kNormal);
        // The ring runs round the edge.
        QVERIFY(ringed.pixel(ringed.width() / 2, 1) != unfocused.pixel(ringed.width() / 2, 1));
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(stage.clicks.count(), 1);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->ShowsFocusRing());
        QCOMPARE(stage.clicks.count(), 2);
    }

    // A disabled state given the normal picture again shows it dimmed; one
    // with a picture of its own shows that.
    void disabledFaceDimmedWhenShared()
    {
        Stage stage;
        CxSkinButton *button = stage.button;
        button->SetBackgroundColor(Qt::white);
        button->SetSkinImages(9001, 9002, 9003, 9001);
        button->setEnabled(false);
        const QRgb dimmed = FaceOf(button);
        QVERIFY(dimmed != kNormal);
        QVERIFY(qAbs(qRed(dimmed) - qGreen(dimmed)) < 40);    // greyed
        QVERIFY(qGreen(dimmed) > 150 && qBlue(dimmed) > 150); // faint over the white behind
        button->SetSkinImages(9001, 9002, 9003, 9004);
        QCOMPARE(FaceOf(button), kDisabled);
    }

    void checkBoxKind()
    {
        Stage stage(CxSkinButton::Kind::CheckBox);
        CxSkinButton *box = stage.button;
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(box->GetCheck(), 1);
        QCOMPARE(FaceOf(box), kPressed); // checked shows the pressed face
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(box->GetCheck(), 0);

        // Let go elsewhere: no change.
        QTest::mousePress(box, Qt::LeftButton);
        QTest::mouseMove(box, stage.Outside());
        QTest::mouseRelease(box, Qt::LeftButton, {}, stage.Outside());
        QCOMPARE(box->GetCheck(), 0);

        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        QCOMPARE(box->GetCheck(), 1);
        QCOMPARE(stage.clicks.count(), 3);
    }

    void pushKindStaysUnchecked()
    {
        Stage stage;
        stage.button->SetCheck(true);
        QCOMPARE(stage.button->GetCheck(), 0);
        QCOMPARE(FaceOf(stage.button), kNormal);
    }

    void radioGroup()
    {
        Stage stage(CxSkinButton::Kind::RadioButton);
        auto *second = new CxSkinButton(&stage.window, CxSkinButton::Kind::RadioButton);
        auto *third = new CxSkinButton(&stage.window, CxSkinButton::Kind::RadioButton);
        second->setGeometry(80, 30, 30, 20);
        third->setGeometry(120, 30, 30, 20);
        second->show();
        third->show();

        // Between the user's clicks the others' queues are served.
        QTest::mouseClick(stage.button, Qt::LeftButton);
        QCOMPARE(stage.button->GetCheck(), 1);
        QCoreApplication::processEvents();
        third->SetCheck(true);
        QCoreApplication::processEvents();
        QCOMPARE(stage.button->GetCheck(), 0);
        QTest::mouseClick(second, Qt::LeftButton);
        QTest::mouseClick(second, Qt::LeftButton); // a checked radio stays checked
        QCOMPARE(second->GetCheck(), 1);
        // The others hear of it through their event queues.
        QTRY_COMPARE(stage.button->GetCheck() + third->GetCheck(), 0);
        QCOMPARE(second->GetCheck(), 1);
        QVERIFY(!stage.other->isChecked()); // an ordinary button ignores it
    }

    // The background comes from the parent's bitmap at the button's own
    // rows, or is a solid colour.
    void backdropAtItsOwnRows()
    {
        QImage rows(300, 200, QImage::Format_RGB32);
        for (int y = 0; y < rows.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(rows.scanLine(y));
            std::fill_n(line, rows.width(), qRgb(y, 255 - y, (y * 7) % 256));
        }
        const QPixmap backdrop = QPixmap::fromImage(rows);
        Stage stage;
        CxSkinButton *button = stage.button;
        button->SetSkinImages(9005, 9005, 9005, 9005);
        button->SetBackgroundColor(QColor(1, 2, 3));
        QCOMPARE(FaceOf(button), qRgb(1, 2, 3));
        button->SetBackgroundBitmap(&backdrop);
        button->move(57, 33);
        const QImage face = button->grab().toImage();
        for (int y : {0, 7, 19})
            QCOMPARE(face.pixel(face.width() - 1, y),
                     qRgb(33 + y, 255 - 33 - y, ((33 + y) * 7) % 256));
    }
};

TARNWICK_UI_TEST_MAIN(TestSkinButton)
#include "test_skinbutton.moc"
