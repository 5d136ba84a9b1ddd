// Files and folders dropped on the window, through the window as the system
// delivers a drag from a file manager.
#include "cmylistctrl.h"
#include "uitestsupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class TestDragDrop : public QObject
{
    Q_OBJECT

public:
    explicit TestDragDrop(UiTestHome &home) : m_home(home) {}

private:
    struct Window : TestWindow
    {
        Window() { dialog.show(); }
        QWidget *Part(const char *name) { return Child<QWidget>(dialog, name); }
    };

    UiTestHome &m_home;

private slots:
    void dropsAddBooksAnywhereOnTheWindow()
    {
        const QString dir = m_home.Path() + "/drop";
        const QString a = MakeFile(dir, "a.azw", 2048);
        const QString upper = MakeFile(dir, "Upper.AZW", 10);
        const QString notes = MakeFile(dir, "notes.txt", 10);
        const QString story = MakeFile(dir, "Story.MOBI", 10);
        MakeFile(dir + "/shelf", "c.azw", 10);
        MakeFile(dir + "/shelf", "D.Azw", 10);
        // Every other name of a book, in any letter case; KFX is none.
        for (const char *name : {"e.AZW3", "f.mobi", "g.Prc", "h.kfx"})
            MakeFile(dir + "/shelf", name, 10);
        MakeFile(dir + "/shelf/deeper", "deep.azw", 10);
        MakeFile(dir + "/shelf", "cover.jpg", 10);
        QDir().mkpath(dir + "/empty");

        Window window;
        // On the list: the book goes in, the other file is passed over.
        QCOMPARE(DropPaths(window.dialog, window.Part(ControlName::FileList), {notes, a}),
                 Qt::CopyAction);
        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::FileColumn), QStringList({"a.azw"}));
        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::SizeColumn), QStringList({"2"}));
        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::PathColumn), QStringList({dir}));

        // On the folder box: a folder stands for its own books, not its
        // sub-folders'; the box keeps its text.
        auto *box = Child<QLineEdit>(window.dialog, ControlName::OutputFolder);
        const QString folderText = box->text();
        QCOMPARE(DropPaths(window.dialog, box, {dir + "/shelf"}), Qt::CopyAction);
        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::FileColumn),
                 QStringList({"a.azw", "c.azw", "D.Azw", "e.AZW3", "f.mobi", "g.Prc"}));
        QCOMPARE(box->text(), folderText);

        // On a button: a book listed already is refused by name, the rest go in.
        QCOMPARE(DropPaths(window.dialog, window.Part(ControlName::AddFiles), {a, upper, story}),
                 Qt::CopyAction);
        QCOMPARE(window.messages.Texts, QStringList({"'a.azw' is already added."}));
        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::FileColumn).mid(6),
                 QStringList({"Upper.AZW", "Story.MOBI"}));
        QVERIFY(QFile::exists(a) && QFile::exists(upper));

        // Nothing of the drop a book: said once, nothing added.
        window.messages.Texts.clear();
        QCOMPARE(DropPaths(window.dialog, window.Part(ControlName::AdFrame),
                           {notes, dir + "/shelf/cover.jpg", dir + "/shelf/h.kfx", dir + "/empty"}),
                 Qt::CopyAction);
        QCOMPARE(window.messages.Texts,
                 QStringList({"Nothing to add: none of these is a book (*.azw, *.azw3, *.mobi, "
                              "*.prc)."}));
        QCOMPARE(window.List()->GetItemCount(), 8);
    }

    void nothingIsTakenDuringARun()
    {
        const QString dir = m_home.Path() + "/run";
        const QString book = CopyTo(Book("sample.azw"), dir, "book.azw");
        const QString later = CopyTo(Book("sample.azw"), dir, "later.azw");
        Window window;
        Child<QLineEdit>(window.dialog, ControlName::OutputFolder)->setText(dir);
        QCOMPARE(DropPaths(window.dialog, window.Part(ControlName::FileList), {book}),
                 Qt::CopyAction);

        // A drop is refused; books handed over by a later start wait.
        Qt::DropAction duringRun = Qt::CopyAction;
        QStringList listedDuringRun;
        QObject::connect(window.List()->model(), &QAbstractItemModel::dataChanged, &window.dialog,
                         [&](const QModelIndex &index) {
                             if (index.column() != 3 || index.data() != "Converting...")
                                 return;
                             duringRun = DropPaths(window.dialog,
                                                   window.Part(ControlName::FileList), {later});
                             window.dialog.AddSourcePaths({later});
                             listedDuringRun = ColumnTexts(window.dialog, CQuilloraDlg::FileColumn);
                         });
        QTest::mouseClick(Child<QPushButton>(window.dialog, ControlName::ConvertAll),
                          Qt::LeftButton);
        QVERIFY(WaitForRunEnd(window.dialog));
        QCOMPARE(duringRun, Qt::IgnoreAction);
        QCOMPARE(listedDuringRun, QStringList({"book.azw"}));
        QVERIFY(QTest::qWaitFor([&] { return window.List()->GetItemCount() == 2; }));
        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::FileColumn),
                 QStringList({"book.azw", "later.azw"}));
        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::StatusColumn),
                 QStringList({"Finished", ""}));
        QVERIFY(window.messages.Texts.isEmpty());
    }
};

TARNWICK_UI_TEST_MAIN(TestDragDrop)
#include "test_dragdrop.moc"
