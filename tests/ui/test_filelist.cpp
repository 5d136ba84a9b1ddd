// The window's file list, output options, start messages and small commands.
#include "cmylistctrl.h"
#include "uitestsupport.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

// Drives the main dialog the way a user does, by clicking its buttons, and then reads back the
// list's columns, the recorded messages, the enabled state and the geometry. Most tests build a
// fresh Window, whose files and folder members are the answers its next Add or Browse click gets,
// and whose messages.Texts collects what would have been shown. Those texts pile up until a test
// clears them, so the order of clicks and clears matters. realPickers works on a plain dialog
// instead and answers Qt's own file dialogs from a timer. Tests that make books put them in
// subfolders of the one shared home, under names no other test here uses.
class TestFileList : public QObject
{
    Q_OBJECT

public:
    explicit TestFileList(UiTestHome &home) : m_home(home) {}

public slots:
    // Qt calls this by its name, given as a string to setUrlHandler, so a new name or signature
    // would fail only at run time. It stays out of the private slots because Qt Test runs those as
    // tests.
    void OpenUrl(const QUrl &url) { m_opened.append(url.toString()); }

private:
    struct Window : TestWindow
    {
        // Shown from the start because a child's isVisible is true only while its window is
        // visible too.
        Window() { dialog.show(); }
        // The button's handler has run by the time this returns, so tests compare the list and the
        // messages straight afterwards. Only a conversion run needs a further wait.
        void Click(const char *name)
        {
            QTest::mouseClick(Child<QPushButton>(dialog, name), Qt::LeftButton);
        }
    };

    UiTestHome &m_home;
    // The addresses OpenUrl received, in order. The object outlives each test, so a test clears
    // this before counting.
    QStringList m_opened;

private slots:
    // One window goes through all the steps and its rows pile up: 2 after the first add, 3 after
    // the second, 7 after the folder and 15 after the library. A new book in an early step shifts
    // every later expectation.
    void addFilesAndFolder()
    {
        const QString dir = m_home.Path() + "/add";
        // One byte short of a kilobyte, to show that sizes are cut down to whole kilobytes and not
        // rounded.
        const QString small = MakeFile(dir, "small.azw", 1023);
        const QString two = MakeFile(dir, "two.azw", 2048);
        MakeFile(dir, "Upper.AZW", 4096);
        MakeFile(dir, "notes.txt", 10);
        // Every name of a book, in any letter case, and what only looks like one.
        for (const char *name : {"Novel.AZW3", "story.mobi", "old.Prc", "newer.kfx", "book.epub"})
            MakeFile(dir, name, 10);
        // A directory named like a book, which adding the parent folder must pass over.
        QDir().mkpath(dir + "/folder.azw");
        // A book one level down, which adding the parent folder must not reach.
        MakeFile(dir + "/inner", "deep.azw", 10);
        const QString other = MakeFile(dir + "/inner", "small.azw", 5000);

        Window window;
        window.files = {small, two};
        window.Click(ControlName::AddFiles);
        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::FileColumn),
                 QStringList({"small.azw", "two.azw"}));
        // 1023 / 1024 gives 0 and 2048 / 1024 gives 2.
        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::SizeColumn), QStringList({"0", "2"}));
        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::PathColumn), QStringList({dir, dir}));
        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::StatusColumn), QStringList({"", ""}));

        // The same name in another folder is another book; a second add of
        // the same file is refused, the rest of the selection still goes in.
        window.files = {two, other};
        window.Click(ControlName::AddFiles);
        // Only two.azw is refused. The second small.azw comes from the inner folder, so the full
        // path decides what counts as a duplicate, not the name.
        QCOMPARE(window.messages.Texts, QStringList({"'two.azw' is already added."}));
        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::FileColumn),
                 QStringList({"small.azw", "two.azw", "small.azw"}));

        // A folder: its own books only, of every kind and any letter case, by name;
        // duplicates refused, all named in one message.
        window.messages.Texts.clear();
        window.folder = dir;
        window.Click(ControlName::AddFolder);
        // The folder holds six books that count. Two are in the list already and are named here,
        // and the other four go in.
        QCOMPARE(window.messages.Texts,
                 QStringList({"2 books are already added:\n'small.azw'\n'two.azw'"}));
        // The four new rows follow the three old ones, sorted without regard to case. A
        // case-sensitive sort would put Upper.AZW before old.Prc.
        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::FileColumn),
                 QStringList({"small.azw", "two.azw", "small.azw", "Novel.AZW3", "old.Prc",
                              "story.mobi", "Upper.AZW"}));

        // Cancelled pickers add nothing.
        window.files = {};
        window.folder = {};
        window.Click(ControlName::AddFiles);
        window.Click(ControlName::AddFolder);
        QCOMPARE(window.List()->GetItemCount(), 7);

        // A library added again: one message, the first few by name.
        const QString library = m_home.Path() + "/library";
        // Eight books, because the message names at most five and the rest must show up as a
        // number.
        for (int i = 1; i <= 8; ++i)
            MakeFile(library, QString("book%1.azw").arg(i), 10);
        window.folder = library;
        window.Click(ControlName::AddFolder);
        // Drops the message about the two duplicates, which is still recorded, so that the next
        // comparison sees the second library add alone.
        window.messages.Texts.clear();
        window.Click(ControlName::AddFolder);
        // Five names and then 8 - 5 = 3 more.
        QCOMPARE(window.messages.Texts,
                 QStringList({"8 books are already added:\n'book1.azw'\n'book2.azw'\n'book3.azw'\n"
                              "'book4.azw'\n'book5.azw'\nand 3 more"}));
        // 7 rows from before plus the 8 of the first library add; the repeated add brought none.
        QCOMPARE(window.List()->GetItemCount(), 15);
    }

    // Clicking an Add button does not return until its picker closes, so the answer has to be
    // queued before the click. The queued code then runs inside the picker's own event loop, looks
    // at the dialog, fills it in and accepts it.
    void realPickers()
    {
        const QString dir = m_home.Path() + "/real";
        const QString first = MakeFile(dir, "first.azw", 10);
        MakeFile(dir, "second.AZW", 10);
        for (const char *name :
             {"third.Mobi", "fourth.AZW3", "fifth.prc", "notes.txt", "newer.kfx"})
            MakeFile(dir, name, 10);
        CQuilloraDlg dialog; // the program's own pickers, no stand-ins
        MessageRecorder messages;
        messages.Install(dialog);
        dialog.show();

        // The books the file picker shows in the folder, once it has read it.
        const QStringList books = {"fifth.prc", "first.azw", "fourth.AZW3", "second.AZW",
                                   "third.Mobi"};
        // Reads the rows under the view's root index, which is the folder on display. The view is
        // found by the object name Qt gives it; without one the result is empty. Sorting makes the
        // comparison independent of the picker's own order.
        const auto shown = [](QFileDialog *picker) {
            auto *view = picker->findChild<QListView *>("listView");
            QStringList names;
            for (int row = 0; view && row < view->model()->rowCount(view->rootIndex()); ++row)
                names.append(view->model()->index(row, 0, view->rootIndex()).data().toString());
            names.sort(Qt::CaseInsensitive);
            return names;
        };
        // Answers the file dialog that the next click opens, noting how it
        // looked; a missing dialog leaves the list as it was.
        QStringList seen;
        QStringList listed;
        const auto answer = [&](const QString &choice) {
            // The choice is captured by copy because the timer fires after answer has returned.
            // The other captures are locals of the test, which is still waiting in its click at
            // that moment.
            QTimer::singleShot(0, [&, choice] {
                auto *picker = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!picker)
                    return;
                // Noted before anything is changed, so it shows the picker as the program set it
                // up.
                seen = QStringList({picker->windowTitle(), QString::number(picker->fileMode()),
                                    picker->nameFilters().join(";;")});
                // Only the file picker has a list of books to wait for; the folder picker goes
                // straight to the choice.
                if (picker->fileMode() == QFileDialog::ExistingFiles) {
                    // The picker reads a folder in the background, so its list may still be empty
                    // or partial right after this call.
                    picker->setDirectory(dir);
                    // What it shows when it has shown every book, or at the wait's end.
                    if (!QTest::qWaitFor([&] { return shown(picker) == books; }, 60000))
                        qWarning("the file picker never showed every book");
                    listed = shown(picker);
                }
                // The picker takes a choice only while nobody types into it.
                if (QWidget *focused = picker->focusWidget())
                    focused->clearFocus();
                picker->selectFile(choice);
                // QFileDialog makes accept protected, while QDialog has it public. The call is
                // virtual, so the picker's own version still runs.
                static_cast<QDialog *>(picker)->accept();
            });
        };
        answer(first);
        QTest::mouseClick(Child<QPushButton>(dialog, ControlName::AddFiles), Qt::LeftButton);
        // One entry for all books, then one per kind; each kind in any letter case.
        QCOMPARE(seen,
                 QStringList({"Select Files", QString::number(QFileDialog::ExistingFiles),
                              "Books (*.azw *.azw3 *.mobi *.prc);;AZW books (*.azw);;"
                              "AZW3 books (*.azw3);;MOBI books (*.mobi);;PRC books (*.prc)"}));
        // The list leaves out notes.txt and newer.kfx, and has second.AZW and third.Mobi although
        // the patterns are in small letters.
        QCOMPARE(listed, books);
        QCOMPARE(ColumnTexts(dialog, CQuilloraDlg::FileColumn), QStringList({"first.azw"}));

        answer(dir);
        QTest::mouseClick(Child<QPushButton>(dialog, ControlName::AddFolder), Qt::LeftButton);
        // Title and mode only; the name filters noted third are not compared for a folder.
        QCOMPARE(seen.mid(0, 2),
                 QStringList({"Select a folder", QString::number(QFileDialog::Directory)}));
        // first.azw keeps its row from the file picker, and the folder's other four books follow
        // by name.
        QCOMPARE(
            ColumnTexts(dialog, CQuilloraDlg::FileColumn),
            QStringList({"first.azw", "fifth.prc", "fourth.AZW3", "second.AZW", "third.Mobi"}));
        QCOMPARE(ColumnTexts(dialog, CQuilloraDlg::PathColumn), QStringList(5, dir));
        QCOMPARE(messages.Texts, QStringList({"'first.azw' is already added."}));
    }

    void removeSelectedAndAll()
    {
        const QString dir = m_home.Path() + "/remove";
        Window window;
        for (const char *name : {"r0.azw", "r1.azw", "r2.azw", "r3.azw", "r4.azw"})
            window.files.append(MakeFile(dir, name, 1));
        window.Click(ControlName::AddFiles);
        // Rows 0 and 1 are neighbours and 3 stands apart. Once r0 is gone r1 moves up to row 0, so
        // a removal that simply stepped on to the next row would miss it.
        for (int row : {0, 1, 3})
            window.List()->SetCheck(row, true);
        window.Click(ControlName::RemoveSelected);
        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::FileColumn),
                 QStringList({"r2.azw", "r4.azw"}));

        // A removed book may be added again.
        window.files = {dir + "/r0.azw"};
        window.Click(ControlName::AddFiles);
        QVERIFY(window.messages.Texts.isEmpty());

        window.Click(ControlName::RemoveAll);
        QCOMPARE(window.List()->GetItemCount(), 0);
        // A second press, now on an empty list, must change nothing.
        window.Click(ControlName::RemoveAll);
        QCOMPARE(window.List()->GetItemCount(), 0);
    }

    // Each row gives the message expected from Convert All and from Convert Selected for the same
    // window. An empty allMessage means that the run starts. Together the rows fix the order of
    // the tests: an empty list is reported first, then a missing selection, then the output
    // folder.
    void startMessages_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("checked");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("sourceFolderOption");
        QTest::addColumn<QString>("allMessage");
        QTest::addColumn<QString>("selectedMessage");

        // Nothing creates this folder, so it is a path that does not exist.
        const QString missing = m_home.Path() + "/no such folder";
        const QString noRows = "Please add source files.";
        const QString noFolder = "The output folder doesn't exist.";
        const QString noneSelected = "Please select file(s) to convert.";
        QTest::newRow("empty list")
            << QStringList() << QList<int>() << missing << false << noRows << noRows;
        // Convert Selected complains about the selection before it looks at the folder; Convert
        // All needs no checks and so reports the folder.
        QTest::newRow("nothing checked, no folder") << QStringList({"a.azw"}) << QList<int>()
                                                    << missing << false << noFolder << noneSelected;
        QTest::newRow("checked, no folder") << QStringList({"a.azw"}) << QList<int>({0}) << missing
                                            << false << noFolder << noFolder;
        // The folder box is tested even when the books are to go to their source folders.
        QTest::newRow("folder tested with the source-folder option")
            << QStringList({"a.azw"}) << QList<int>({0}) << missing << true << noFolder << noFolder;
        QTest::newRow("a file, not a folder")
            << QStringList({"a.azw"}) << QList<int>({0}) << Book("sample.azw") << false << noFolder
            << noFolder;
        // The list takes an .epub handed to it directly, but the row does not count as a
        // selection. Convert All starts with it and finds no job to do.
        QTest::newRow("only refused rows checked")
            << QStringList({"a.epub"}) << QList<int>({0}) << m_home.Path() << false << QString()
            << noneSelected;
    }

    // Presses Convert Selected first and Convert All second in the same window. Convert Selected
    // is refused in every data row, so the marks of the earlier run must survive it; Convert All
    // may really start, and then wipes them.
    void startMessages()
    {
        QFETCH(QStringList, names);
        QFETCH(QList<int>, checked);
        QFETCH(QString, folder);
        QFETCH(bool, sourceFolderOption);
        QFETCH(QString, allMessage);
        QFETCH(QString, selectedMessage);

        const QString dir = m_home.Path() + "/start";
        Window window;
        for (const QString &name : names)
            window.files.append(MakeFile(dir, name, 1));
        window.Click(ControlName::AddFiles);
        Child<QLineEdit>(window.dialog, ControlName::OutputFolder)->setText(folder);
        if (sourceFolderOption)
            QTest::mouseClick(Child<QRadioButton>(window.dialog, ControlName::SourceFolderOption),
                              Qt::LeftButton);

        // The statuses of an earlier run, which a refused start leaves as they are.
        for (int row = 0; row < names.size(); ++row) {
            // Written straight into the status column, so no real conversion is needed to get a
            // failed row.
            window.List()->SetItemText(row, 3, "Failed");
            window.List()->topLevelItem(row)->setToolTip(3, "why");
        }
        // Both the text and the tooltip must be left in every row. With no rows this is true,
        // which suits the empty list.
        const auto earlierRunShows = [&] {
            for (int row = 0; row < names.size(); ++row) {
                if (window.List()->GetItemText(row, CQuilloraDlg::StatusColumn) != "Failed" ||
                    window.List()->topLevelItem(row)->toolTip(3) != "why")
                    return false;
            }
            return true;
        };

        for (int row : checked)
            window.List()->SetCheck(row, true);
        window.Click(ControlName::ConvertSelected);
        QCOMPARE(window.messages.Texts, QStringList({selectedMessage}));
        QVERIFY(earlierRunShows());

        // Set again so that Convert All starts from the same checks, whatever the first press did
        // to them.
        for (int row : checked)
            window.List()->SetCheck(row, true);
        window.messages.Texts.clear();
        window.Click(ControlName::ConvertAll);
        // A run whose every row is refused ends at once and shows nothing.
        QVERIFY(WaitForRunEnd(window.dialog));
        QCOMPARE(window.messages.Texts,
                 allMessage.isEmpty() ? QStringList() : QStringList({allMessage}));
        // The Convert buttons are hidden during a run, so a visible one shows that the window is
        // idle again.
        QVERIFY(Child<QPushButton>(window.dialog, ControlName::ConvertAll)->isVisible());
        // A run that started, even without a job, begins afresh.
        if (allMessage.isEmpty())
            QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::StatusColumn),
                     QStringList(names.size(), QString()));
        else
            QVERIFY(earlierRunShows());
    }

    void outputOptions()
    {
        // Neither folder is created here: Browse and the box only handle the path's text.
        const QString first = m_home.Path() + "/first";
        const QString second = m_home.Path() + "/second";
        Window window;
        auto *box = Child<QLineEdit>(window.dialog, ControlName::OutputFolder);
        auto *browse = Child<QPushButton>(window.dialog, ControlName::Browse);
        QVERIFY(Child<QRadioButton>(window.dialog, ControlName::CustomizeOption)->isChecked());

        window.folder = first;
        window.Click(ControlName::Browse);
        QCOMPARE(box->text(), first);
        // A typed folder that was never read goes when Browse is cancelled.
        box->setText(second);
        window.folder.clear();
        window.Click(ControlName::Browse);
        QCOMPARE(box->text(), first);

        QTest::mouseClick(Child<QRadioButton>(window.dialog, ControlName::SourceFolderOption),
                          Qt::LeftButton);
        // The source-folder option switches the box and Browse off but keeps the text, ready for
        // when the other option is chosen again.
        QVERIFY(!box->isEnabled() && !browse->isEnabled());
        QCOMPARE(box->text(), first);
        QVERIFY(!Child<QRadioButton>(window.dialog, ControlName::CustomizeOption)->isChecked());
        QTest::mouseClick(Child<QRadioButton>(window.dialog, ControlName::CustomizeOption),
                          Qt::LeftButton);
        QVERIFY(box->isEnabled() && browse->isEnabled());
    }

    void layoutFollowsSize_data()
    {
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("larger") << QSize(1000, 800) << QSize(1000, 800);
        QTest::newRow("smallest") << QSize(850, 650) << QSize(850, 650);
        // Both sides are under the minimum, so the window must come out at exactly 850 x 650.
        QTest::newRow("too small") << QSize(600, 400) << QSize(850, 650);
    }

    void layoutFollowsSize()
    {
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        Window window;
        window.dialog.resize(requested);
        // Retries for a while, since the window system may deliver the new size late.
        QTRY_COMPARE(window.dialog.size(), expected);
        const int w = expected.width();
        const int h = expected.height();
        const auto at = [&](const char *name) {
            return window.dialog.findChild<QWidget *>(QLatin1String(name))->geometry();
        };
        // Measured and not fixed here; the list's width and the panel's left edge both follow from
        // it.
        const int ad = at(ControlName::AdFrame).width();
        // The list starts 5 from the left and ends 5 short of the advertisement, which itself ends
        // 5 from the window's right edge. At a height of 800 the list is 516 high and ends at 608.
        QCOMPARE(at(ControlName::FileList), QRect(5, 92, w - ad - 15, h - 284));
        QCOMPARE(at(ControlName::Help), QRect(w - 125, 26, 80, 35));
        QCOMPARE(at(ControlName::AdFrame), QRect(w - 5 - ad, 92, ad, h - 97));
        // Most places hang on the right and bottom edges: at 850 x 650 the page size label is at
        // (72, 473). The web link keeps its distance from the left and moves only with the bottom.
        const QList<std::pair<const char *, QPoint>> places = {
            {ControlName::PageSizeLabel, {w - 778, h - 177}},
            {ControlName::PageSize, {w - 687, h - 178}},
            {ControlName::PageWidth, {w - 550, h - 178}},
            {ControlName::PageHeight, {w - 466, h - 178}},
            {ControlName::OutputLabel, {w - 778, h - 150}},
            {ControlName::SourceFolderOption, {w - 687, h - 150}},
            {ControlName::CustomizeOption, {w - 687, h - 125}},
            {ControlName::OutputFolder, {w - 608, h - 125}},
            {ControlName::Browse, {w - 390, h - 125}},
            {ControlName::ConvertSelected, {w - 680, h - 90}},
            {ControlName::ConvertAll, {w - 480, h - 90}},
            {ControlName::WebLink, {17, h - 35}},
            {ControlName::Progress, {w - 680, h - 85}},
            {ControlName::Stop, {w - 390, h - 85}},
            {ControlName::AddFiles, {7, 23}}, // the banner buttons stay put
        };
        for (const auto &[name, place] : places)
            QCOMPARE(at(name).topLeft(), place);

        // Columns 4, 2, 4 of 13 parts and the rest, to the list's right edge.
        CMyListCtrl *list = window.List();
        const int client = list->contentsRect().width();
        const int unit = client / 13;
        // The last column takes what the division leaves over. A width of 500 gives a unit of 38
        // and columns of 152, 76, 152 and 120, which add up to 500 again.
        QCOMPARE(QList<int>({list->columnWidth(0), list->columnWidth(1), list->columnWidth(2),
                             list->columnWidth(3)}),
                 QList<int>({4 * unit, 2 * unit, 4 * unit, client - 10 * unit}));
        // The end-of-run line under the Convert buttons, clear of the link.
        const QRect summary = at(ControlName::RunSummary);
        QCOMPARE(summary.top(), h - 35);
        QVERIFY(summary.left() >= w - 680);
        QVERIFY(summary.left() > at(ControlName::WebLink).right());
        QVERIFY(summary.right() < at(ControlName::FileList).right());
    }

    void keysAboutAndWebSite()
    {
        Window window;
        // Enter and Escape close nothing and press nothing.
        window.dialog.activateWindow();
        Child<QPushButton>(window.dialog, ControlName::Help)->setFocus();
        // Sent to the dialog itself, where QDialog would by default close on Escape and press a
        // default button on Return.
        QTest::keyClick(&window.dialog, Qt::Key_Return);
        QTest::keyClick(&window.dialog, Qt::Key_Escape);
        QVERIFY(window.dialog.isVisible());

        // Catches https addresses for the whole process, so no browser starts. It is taken off
        // before the comparisons, because a failing one leaves the test at once.
        QDesktopServices::setUrlHandler("https", this, "OpenUrl");
        m_opened.clear();
        window.Click(ControlName::Help);
        auto *link = Child<QLabel>(window.dialog, ControlName::WebLink);
        // Emitted by hand, which spares the test from finding the link's place inside the label.
        emit link->linkActivated(link->text());
        QDesktopServices::unsetUrlHandler("https");
        // One address from Help and one from the link.
        QCOMPARE(m_opened, QStringList({TARNWICK_WEBSITE_FOR_TESTS, TARNWICK_WEBSITE_FOR_TESTS}));
        QVERIFY(link->text().contains(TARNWICK_WEBSITE_FOR_TESTS));
        QVERIFY(window.messages.Texts.isEmpty());

        // No browser to open: the address is given instead.
        window.dialog.OpenUrl = [](const QUrl &) { return false; };
        window.Click(ControlName::Help);
        emit link->linkActivated(link->text());
        QCOMPARE(window.messages.Texts,
                 QStringList(2, "No web browser could be opened. Tarnwick's help is at:\n" +
                                    QString(TARNWICK_WEBSITE_FOR_TESTS)));

        // The context menu's About entry shows "Tarnwick 1.0".
        QString aboutText;
        // Both timers are queued before the menu opens. The first fires while the menu is up and
        // triggers About; the second fires while About is up, reads it and closes it. Queued any
        // later, nothing would be there to close About.
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QCOMPARE(menu->actions().last()->text(), QString("&About..."));
            menu->actions().last()->trigger();
            menu->close();
        });
        QTimer::singleShot(0, [&] {
            QWidget *about = QApplication::activeModalWidget();
            // Makes sure that the modal window is a new one and not the main dialog.
            QVERIFY(about && about != &window.dialog);
            aboutText = about->findChild<QLabel *>("aboutText")->text();
            QVERIFY(!about->findChild<QLabel *>("aboutIcon")->pixmap().isNull());
            about->close();
        });
        // Sent directly in place of a right click, with the same point given in the window's and
        // in the screen's coordinates.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(400, 10),
                                window.dialog.mapToGlobal(QPoint(400, 10)));
        QApplication::sendEvent(&window.dialog, &event);
        QCOMPARE(aboutText, QString("Tarnwick 1.0"));
    }
};

TARNWICK_UI_TEST_MAIN(TestFileList)
#include "test_filelist.moc"
