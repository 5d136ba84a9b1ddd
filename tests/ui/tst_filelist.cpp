// The window's file list, output options, start messages and small commands.
#include "cmylistctrl.h"
#include "uitestsupport.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

// Drives the main dialog with clicks and keys and checks what it then holds: the rows of its list,
// the messages it raises, the output folder controls and the addresses it opens. A test builds a
// Window of its own, puts the pickers' next answers into files and folder, clicks a button by its
// control name and compares the list columns or the recorded texts. The answers have to be set
// before the click, as the pickers read them at that moment. Source files are made below the
// shared test home, in a subfolder for each test that needs them.
class TestFileList : public QObject
{
    Q_OBJECT

public:
    explicit TestFileList(UiTestHome &home) : m_home(home) {}

public slots:
    // Called by name through QDesktopServices, so it has to be a slot. It stands under public
    // slots because Qt Test runs the private ones as tests.
    void OpenUrl(const QUrl &url) { m_opened.append(url.toString()); }

private:
    // The picker lambdas hold this object's address, so a Window has to stay where it was built
    // for as long as its dialog can ask for files.
    struct Window
    {
        CQuilloraDlg dialog;
        MessageRecorder messages;
        QStringList files;
        QString folder;
        Window()
        {
            messages.Install(dialog);
            // Returns files as it is at the time of the call, so one Window can serve several adds
            // with different selections. An empty list acts as a cancelled picker.
            dialog.PickSourceFiles = [this] { return files; };
            dialog.PickFolder = [this] { return folder; };
            dialog.show();
        }
        void Click(const char *name)
        {
            QTest::mouseClick(Child<QPushButton>(dialog, name), Qt::LeftButton);
        }
        CMyListCtrl *List() { return Child<CMyListCtrl>(dialog, ControlName::FileList); }
    };

    UiTestHome &m_home;
    // Addresses in the order they were opened, kept across tests, so a test clears it before
    // counting.
    QStringList m_opened;

private slots:
    void addFilesAndFolder()
    {
        const QString dir = m_home.Path() + "/add";
        // One byte short of a kilobyte: the size column shows whole kilobytes rounded down, so
        // 1023 gives "0" and 2048 gives "2".
        const QString small = MakeFile(dir, "small.azw", 1023);
        const QString two = MakeFile(dir, "two.azw", 2048);
        MakeFile(dir, "Upper.AZW", 4096);
        MakeFile(dir, "notes.txt", 10);
        MakeFile(dir + "/inner", "deep.azw", 10);
        const QString other = MakeFile(dir + "/inner", "small.azw", 5000);

        Window window;
        window.files = {small, two};
        window.Click(ControlName::AddFiles);
        QCOMPARE(ColumnTexts(window.dialog, 0), QStringList({"small.azw", "two.azw"}));
        QCOMPARE(ColumnTexts(window.dialog, 1), QStringList({"0", "2"}));
        QCOMPARE(ColumnTexts(window.dialog, 2), QStringList({dir, dir}));
        QCOMPARE(ColumnTexts(window.dialog, 3), QStringList({"", ""}));

        // The same name in another folder is another book; a second add of
        // the same file is refused, the rest of the selection still goes in.
        window.files = {two, other};
        // The refused file comes first in the selection, so the list only grows to three rows if
        // the add carries on after a refusal.
        window.Click(ControlName::AddFiles);
        QCOMPARE(window.messages.Texts, QStringList({"'two.azw' is already added."}));
        QCOMPARE(ColumnTexts(window.dialog, 0), QStringList({"small.azw", "two.azw", "small.azw"}));

        // A folder: its own books only, any letter case, duplicates refused.
        window.messages.Texts.clear();
        window.folder = dir;
        // Of what dir holds, Upper.AZW alone is new: small.azw and two.azw are refused by name,
        // notes.txt is no book, and deep.azw lies one level down in inner.
        window.Click(ControlName::AddFolder);
        QCOMPARE(window.messages.Texts,
                 QStringList({"'small.azw' is already added.", "'two.azw' is already added."}));
        QCOMPARE(ColumnTexts(window.dialog, 0),
                 QStringList({"small.azw", "two.azw", "small.azw", "Upper.AZW"}));

        // Cancelled pickers add nothing.
        window.files = {};
        window.folder = {};
        window.Click(ControlName::AddFiles);
        window.Click(ControlName::AddFolder);
        QCOMPARE(window.List()->GetItemCount(), 4);
    }

    void removeSelectedAndAll()
    {
        const QString dir = m_home.Path() + "/remove";
        Window window;
        for (const char *name : {"r0.azw", "r1.azw", "r2.azw", "r3.azw", "r4.azw"})
            window.files.append(MakeFile(dir, name, 1));
        window.Click(ControlName::AddFiles);
        // Two neighbouring rows and one further on. Removal shifts the later rows up: once row 0
        // is gone, r1 is row 0, and a plain upward walk would step over it.
        for (int row : {0, 1, 3})
            window.List()->SetCheck(row, true);
        window.Click(ControlName::RemoveSelected);
        QCOMPARE(ColumnTexts(window.dialog, 0), QStringList({"r2.azw", "r4.azw"}));

        // A removed book may be added again.
        window.files = {dir + "/r0.azw"};
        window.Click(ControlName::AddFiles);
        QVERIFY(window.messages.Texts.isEmpty());

        window.Click(ControlName::RemoveAll);
        QCOMPARE(window.List()->GetItemCount(), 0);
        // Run a second time to cover the empty list.
        window.Click(ControlName::RemoveAll);
        QCOMPARE(window.List()->GetItemCount(), 0);
    }

    // The last two columns are the messages expected from ConvertAll and ConvertSelected. An empty
    // string means that no message may appear.
    void startMessages_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("checked");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("sourceFolderOption");
        QTest::addColumn<QString>("allMessage");
        QTest::addColumn<QString>("selectedMessage");

        const QString missing = m_home.Path() + "/no such folder";
        const QString noRows = "Please add source files.";
        const QString noFolder = "The output folder doesn't exist.";
        const QString noneSelected = "Please select file(s) to convert.";
        QTest::newRow("empty list")
            << QStringList() << QList<int>() << missing << false << noRows << noRows;
        // Shows the order of the checks: with a row in the list but none checked, ConvertSelected
        // complains about the selection before it looks at the folder, while ConvertAll goes
        // straight to the folder.
        QTest::newRow("nothing checked, no folder") << QStringList({"a.azw"}) << QList<int>()
                                                    << missing << false << noFolder << noneSelected;
        QTest::newRow("checked, no folder") << QStringList({"a.azw"}) << QList<int>({0}) << missing
                                            << false << noFolder << noFolder;
        // Choosing the source folder for output does not excuse the folder in the box: it still
        // has to exist.
        QTest::newRow("folder tested with the source-folder option")
            << QStringList({"a.azw"}) << QList<int>({0}) << missing << true << noFolder << noFolder;
        QTest::newRow("a file, not a folder")
            << QStringList({"a.azw"}) << QList<int>({0}) << Book("sample.azw") << false << noFolder
            << noFolder;
        // The folder exists here, so ConvertAll gets past its checks and starts a run, while
        // ConvertSelected finds nothing it can convert in the checked a.azw3 row.
        QTest::newRow("only refused rows checked")
            << QStringList({"a.azw3"}) << QList<int>({0}) << m_home.Path() << false << QString()
            << noneSelected;
    }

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

        for (int row : checked)
            window.List()->SetCheck(row, true);
        // Goes first because each data row expects a message from it and therefore no run, which
        // leaves the list unconverted for ConvertAll.
        window.Click(ControlName::ConvertSelected);
        QCOMPARE(window.messages.Texts, QStringList({selectedMessage}));

        // Checked anew, so ConvertAll meets the same checked rows whatever the first command did
        // to them.
        for (int row : checked)
            window.List()->SetCheck(row, true);
        window.messages.Texts.clear();
        window.Click(ControlName::ConvertAll);
        // A run whose every row is refused ends at once and shows nothing.
        QVERIFY(WaitForRunEnd(window.dialog));
        QCOMPARE(window.messages.Texts,
                 allMessage.isEmpty() ? QStringList() : QStringList({allMessage}));
        QVERIFY(Child<QPushButton>(window.dialog, ControlName::ConvertAll)->isVisible());
        // No row may have got a status. The expected list is sized by names, so the empty list
        // case compares with no rows at all.
        QCOMPARE(ColumnTexts(window.dialog, 3), QStringList(names.size(), QString()));
    }

    void outputOptions()
    {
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
        // An empty answer stands for a cancelled folder picker.
        window.folder.clear();
        window.Click(ControlName::Browse);
        QCOMPARE(box->text(), first);

        QTest::mouseClick(Child<QRadioButton>(window.dialog, ControlName::SourceFolderOption),
                          Qt::LeftButton);
        QVERIFY(!box->isEnabled() && !browse->isEnabled());
        // The source folder option disables the box but keeps its text, so switching back loses
        // nothing.
        QCOMPARE(box->text(), first);
        QVERIFY(!Child<QRadioButton>(window.dialog, ControlName::CustomizeOption)->isChecked());
        QTest::mouseClick(Child<QRadioButton>(window.dialog, ControlName::CustomizeOption),
                          Qt::LeftButton);
        QVERIFY(box->isEnabled() && browse->isEnabled());
    }

    void keysAboutAndWebSite()
    {
        Window window;
        // Enter and Escape close nothing and press nothing.
        window.dialog.activateWindow();
        // A plain QDialog closes on Escape and clicks its default button on Return, so both keys
        // are sent to the dialog itself.
        Child<QPushButton>(window.dialog, ControlName::Help)->setFocus();
        QTest::keyClick(&window.dialog, Qt::Key_Return);
        QTest::keyClick(&window.dialog, Qt::Key_Escape);
        QVERIFY(window.dialog.isVisible());

        // Sends https addresses to OpenUrl instead of a browser. It is taken off again before the
        // comparisons, so that a failed check, which leaves the test, cannot leave it installed.
        QDesktopServices::setUrlHandler("https", this, "OpenUrl");
        m_opened.clear();
        window.Click(ControlName::Help);
        auto *link = Child<QLabel>(window.dialog, ControlName::WebLink);
        // Stands in for a click on the link. The label's whole text goes along as the argument,
        // and the address opened must still equal the one from Help.
        emit link->linkActivated(link->text());
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(m_opened, QStringList({TARNWICK_WEBSITE_FOR_TESTS, TARNWICK_WEBSITE_FOR_TESTS}));
        QVERIFY(link->text().contains(TARNWICK_WEBSITE_FOR_TESTS));

        // The context menu's About entry shows "Tarnwick 1.0".
        QString aboutText;
        // Both timers are queued before the event is sent, because the menu and the About box run
        // event loops of their own and sendEvent returns only after them. The first timer works on
        // the open menu, the second on the box that the menu entry opened.
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QCOMPARE(menu->actions().last()->text(), QString("&About..."));
            menu->actions().last()->trigger();
            menu->close();
        });
        QTimer::singleShot(0, [&] {
            QWidget *about = QApplication::activeModalWidget();
            QVERIFY(about && about != &window.dialog);
            // Copied out while the box still exists and compared after everything has closed. If
            // the box never came up, the text stays empty and the comparison fails.
            aboutText = about->findChild<QLabel *>("aboutText")->text();
            QVERIFY(!about->findChild<QLabel *>("aboutIcon")->pixmap().isNull());
            about->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(400, 10),
                                window.dialog.mapToGlobal(QPoint(400, 10)));
        QApplication::sendEvent(&window.dialog, &event);
        QCOMPARE(aboutText, QString("Tarnwick 1.0"));
    }
};

TARNWICK_UI_TEST_MAIN(TestFileList)
#include "tst_filelist.moc"
