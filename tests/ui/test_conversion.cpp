// Runs of the real window over real books with the real tools in bin/core.
#include "cmylistctrl.h"
#include "pathrules.h"
#include "testsupport.h"
#include "uitestsupport.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Drives the real conversion window over copies of fixture books, and checks what a user would see
// against what lands on disk. A typical test empties its folders under the shared home, builds a
// Window on an output folder, adds books, sets its hooks, clicks a Convert button and lets
// WaitForRunEnd run the event loop until the run is over. Hooks have to be in place before that
// click, because status changes and questions arrive while the loop runs. Window records status
// texts and bar values along the way, so tests can judge the order of events as well as the end
// state.
class TestConversion : public QObject
{
    Q_OBJECT

public:
    explicit TestConversion(UiTestHome &home) : m_home(home) {}

private:
    struct Window : TestWindow
    {
        // Every Status text as it is written: "row:text".
        QStringList statusLog;
        // Filled from valueChanged, which a progress bar sends only when the value differs from
        // the last one. A sorted list therefore means that the bar did not step back during the
        // run.
        QList<int> barValues;
        // Called from inside the model's dataChanged signal, while the window is still updating
        // the cell. Hooks that press buttons or close the window post that work to the event loop
        // instead of doing it in the call.
        std::function<void(int row, const QString &status)> onStatus;

        explicit Window(const QString &outputFolder)
        {
            Child<QLineEdit>(dialog, ControlName::OutputFolder)->setText(outputFolder);
            // By Qt's convention an empty roles list means that anything may have changed, so it
            // is let through too. A change is placed by its top-left cell: a range that begins in
            // another column is not logged, even if it reaches the status column.
            QObject::connect(
                List()->model(), &QAbstractItemModel::dataChanged, &dialog,
                [this](const QModelIndex &index, const QModelIndex &, const QList<int> &roles) {
                    // The text, not its mark or tooltip.
                    if (index.column() != 3 ||
                        !(roles.isEmpty() || roles.contains(Qt::DisplayRole)))
                        return;
                    const QString text = index.data().toString();
                    // Logged before the hook runs, so a hook that reads statusLog finds its own
                    // entry already there.
                    statusLog.append(QString("%1:%2").arg(index.row()).arg(text));
                    if (onStatus)
                        onStatus(index.row(), text);
                });
            QObject::connect(Bar(), &QProgressBar::valueChanged, &dialog,
                             [this](int value) { barValues.append(value); });
            // Shown last, with both recorders connected. The tests need a visible window:
            // isVisible() on a child is false while its window is hidden, and the native handle is
            // there only once the window has been created.
            dialog.show();
        }
        QProgressBar *Bar() { return Child<QProgressBar>(dialog, ControlName::Progress); }
        QPushButton *Button(const char *name) { return Child<QPushButton>(dialog, name); }
        void Add(const QStringList &paths)
        {
            // The click makes the window take whatever files holds at that moment, so the paths
            // must be set first. A second call replaces files but not the rows already listed.
            files = paths;
            QTest::mouseClick(Button(ControlName::AddFiles), Qt::LeftButton);
        }
        // Means something only while the dialog itself is on screen. After a close, Convert All
        // counts as not visible and this returns false, though no run is active.
        bool Idle() { return Button(ControlName::ConvertAll)->isVisible() && !Bar()->isVisible(); }
        // The end-of-run line, when it shows.
        QString Summary()
        {
            // Visibility decides, not the text: a hidden line that still holds the words of an
            // earlier run gives an empty string.
            auto *line = Child<QLabel>(dialog, ControlName::RunSummary);
            return line->isVisible() ? line->text() : QString();
        }
        // Icons cannot be compared with each other, but images compare by their pixels. A row
        // without a mark gives a null image, which callers must rule out before taking two
        // different images as two marks.
        QImage Mark(int row) { return List()->topLevelItem(row)->icon(3).pixmap(16).toImage(); }
    };

    // Fresh copies of the fixture books under new names, in a fresh folder.
    QStringList Books(const QString &folder, const QStringList &sources)
    {
        // Emptied first because data-driven tests come here once per data row with the same folder
        // name.
        QDir(folder).removeRecursively();
        QStringList paths;
        // The copy is named by its position and not by its source, so the same fixture can be
        // listed twice and row i always belongs to book i. For example {"sample.azw",
        // "hybrid.azw"} gives book0.azw and book1.azw, whose PDFs are book0.pdf and book1.pdf.
        for (int i = 0; i < sources.size(); ++i)
            paths.append(CopyTo(Book(sources[i]), folder, QString("book%1.azw").arg(i)));
        return paths;
    }
    QString Folder(const QString &name)
    {
        const QString path = m_home.Path() + "/" + name;
        // Whatever the folder held is lost, so a test must call this before it puts files there,
        // and two folders used together need different names.
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return path;
    }
    static bool IsPdf(const QString &path)
    {
        // A file that is missing, unreadable or shorter than five bytes counts as no PDF. Tests
        // with existing targets rely on this: the small files from MakeFile fail the check, so a
        // true result shows that a conversion has replaced them.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
    }

    static QString Output(const std::vector<std::string> &arguments)
    {
        // The exit code and the error text are dropped. A tool that fails without printing
        // anything shows up here as an empty string.
        return QString::fromStdString(RunProcess(arguments).Output);
    }
    // The PDF's number of pages and of pictures.
    static QPair<int, int> PagesAndPictures(const QString &pdf)
    {
        const QString info = Output({"pdfinfo", pdf.toStdString()});
        const QRegularExpressionMatch pages = QRegularExpression(R"(Pages:\s+(\d+))").match(info);
        // pdfimages -list: two lines of headings, then a line a picture.
        const int pictures = int(Output({"pdfimages", "-list", pdf.toStdString()}).count('\n')) - 2;
        return {pages.hasMatch() ? pages.captured(1).toInt() : -1, pictures};
    }

    // Held by reference and shared by the tests, so it must outlive this object.
    UiTestHome &m_home;

private slots:
    void convertAllThreeBooks()
    {
        const QString out = Folder("all-out");
        Window window(out);
        window.Add(Books(m_home.Path() + "/all", {"oldformat.azw", "hybrid.azw", "sample.azw"}));
        // Rows 0 and 2 are checked and row 1 is not. Convert All has to take row 1 as well, so the
        // check marks must not limit it.
        window.List()->SetCheck(0, true);
        window.List()->SetCheck(2, true);
        QTest::mouseClick(window.Button(ControlName::ConvertAll), Qt::LeftButton);
        QVERIFY(WaitForRunEnd(window.dialog));

        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::StatusColumn),
                 QStringList(3, "Finished"));
        // The exact order shows that the books are handled one at a time: a row reaches its final
        // text before the next row starts, and no text is written twice.
        QCOMPARE(window.statusLog, QStringList({"0:Converting...", "0:Finished", "1:Converting...",
                                                "1:Finished", "2:Converting...", "2:Finished"}));
        QCOMPARE(window.Summary(), QString("3 converted, 0 kept, 0 failed."));
        for (int i = 0; i < 3; ++i)
            QVERIFY(IsPdf(QString("%1/book%2.pdf").arg(out).arg(i)));
        QCOMPARE(window.Bar()->value(), window.Bar()->maximum());
        // is_sorted allows equal neighbours but no fall, so a bar that started over for each book
        // would fail here.
        QVERIFY(std::is_sorted(window.barValues.begin(), window.barValues.end()));
        // Convert All takes the check marks away.
        QCOMPARE(window.List()->GetCheck(0) + window.List()->GetCheck(2), 0);
        QVERIFY(window.Idle());
        QVERIFY(window.messages.Texts.isEmpty());
    }

    void convertSelectedRowsOneAndThree()
    {
        const QString out = Folder("selected-out");
        Window window(out);
        window.Add(Books(m_home.Path() + "/selected", {"sample.azw", "oldformat.azw", "sample.azw",
                                                       "hybrid.azw", "sample.azw"}));
        // Rows count from 0, so these are the second and fourth of five. The PDFs expected below
        // are therefore book1.pdf and book3.pdf.
        window.List()->SetCheck(1, true);
        window.List()->SetCheck(3, true);
        QTest::mouseClick(window.Button(ControlName::ConvertSelected), Qt::LeftButton);
        QVERIFY(WaitForRunEnd(window.dialog));

        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::StatusColumn),
                 QStringList({"", "Finished", "", "Finished", ""}));
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList({"book1.pdf", "book3.pdf"}));
        // Both marks are still set: Convert Selected leaves them alone, where Convert All clears
        // them.
        QCOMPARE(window.List()->GetCheck(1) + window.List()->GetCheck(3), 2);
        QVERIFY(window.Idle());
    }

    void failedBookMovesTheBarOn()
    {
        const QString out = Folder("failed-out");
        Window window(out);
        // The bad book comes first, so the test also shows that a failure does not end the run.
        window.Add(Books(m_home.Path() + "/failed", {"notabook.azw", "sample.azw"}));
        QTest::mouseClick(window.Button(ControlName::ConvertAll), Qt::LeftButton);
        QVERIFY(WaitForRunEnd(window.dialog));
        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::StatusColumn),
                 QStringList({"Failed", "Finished"}));
        // The Status cell's tooltip says why.
        QCOMPARE(window.List()->topLevelItem(0)->toolTip(3), QString("not an AZW/MOBI book"));
        QCOMPARE(window.List()->topLevelItem(1)->toolTip(3), QString());
        // Told apart at a glance, by a mark of its own.
        QVERIFY(!window.Mark(0).isNull() && !window.Mark(1).isNull());
        // Compared as drawn pixels. The null check before it matters, since one missing mark would
        // also make the two images differ.
        QVERIFY(window.Mark(0) != window.Mark(1));
        QCOMPARE(window.Summary(), QString("1 converted, 0 kept, 1 failed."));
        // The first of two books, four steps each, is spent.
        QVERIFY(window.barValues.contains(4));
        QVERIFY(std::is_sorted(window.barValues.begin(), window.barValues.end()));
        QVERIFY(window.Idle());
    }

    void existingTargets_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QString>("status");
        // The number of replace questions the user sees for three books whose PDFs all exist: one
        // per book, or a single one when the first answer covers the rest.
        QTest::addColumn<int>("questions");
        QTest::newRow("replace") << QMessageBox::Yes << "Finished" << 3;
        // A kept book carries the status "Stopped", the same word as a book cut off by Stop. Only
        // its tooltip and the summary line tell the two apart.
        QTest::newRow("keep") << QMessageBox::No << "Stopped" << 3;
        // Asked once, kept for the rest of the run.
        QTest::newRow("replace all") << QMessageBox::YesToAll << "Finished" << 1;
        QTest::newRow("keep all") << QMessageBox::NoToAll << "Stopped" << 1;
    }

    void existingTargets()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QString, status);
        QFETCH(int, questions);
        const bool replace = answer == QMessageBox::Yes || answer == QMessageBox::YesToAll;
        const QString out = Folder("exists-out");
        QStringList targets;
        // The names are those the books below will produce (book0.azw makes book0.pdf), so every
        // row meets an existing target.
        for (int i = 0; i < 3; ++i)
            targets.append(MakeFile(out, QString("book%1.pdf").arg(i), 3));

        Window window(out);
        window.Add(Books(m_home.Path() + "/exists", {"sample.azw", "sample.azw", "sample.azw"}));
        QList<int> barAtQuestion;
        // The bar is read at the moment of the question, before the answer can move it. Its value
        // then shows what the earlier books have used up.
        window.messages.Answer = [&](const QString &) {
            barAtQuestion.append(window.Bar()->value());
            return answer;
        };
        QTest::mouseClick(window.Button(ControlName::ConvertAll), Qt::LeftButton);
        QVERIFY(WaitForRunEnd(window.dialog));

        QStringList asked;
        // With 3 questions mid() keeps all three targets, with 1 only the first, so one expression
        // serves every data row.
        for (const QString &target : targets.mid(0, questions))
            asked.append(QString("'%1' already exists.\nDo you want to replace it?").arg(target));
        QCOMPARE(window.messages.Texts, asked);
        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::StatusColumn), QStringList(3, status));
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(IsPdf(targets[row]), replace);
            // A kept PDF says so where its status is.
            QCOMPARE(window.List()->topLevelItem(row)->toolTip(3),
                     replace ? QString()
                             : "The PDF already existed and was kept:\n" + targets[row]);
        }
        // Kept books have their own count. Although their cells read "Stopped", the summary has no
        // stopped part here.
        QCOMPARE(window.Summary(), replace ? QString("3 converted, 0 kept, 0 failed.")
                                           : QString("0 converted, 3 kept, 0 failed."));
        if (!replace) {
            // Each refusal moves the bar on by one job's four steps, to the end.
            QCOMPARE(barAtQuestion, QList<int>({0, 4, 8}).mid(0, questions));
            // For "keep all" only the first question records a bar value, so this check is what
            // shows that the two books refused without asking moved the bar too.
            QCOMPARE(window.Bar()->value(), window.Bar()->maximum());
        }
        QVERIFY(window.Idle());
    }

    void everyKindOfBook()
    {
        const QString out = Folder("kinds-out");
        const QString books = Folder("kinds");
        Window window(out);
        window.Add({CopyTo(Book("azw3-sample.azw3"), books, "Novel.AZW3"),
                    CopyTo(Book("mobi-sample.mobi"), books, "Story.mobi"),
                    CopyTo(Book("prc-sample.prc"), books, "old.prc"),
                    CopyTo(Book("kfx.azw"), books, "newer.azw")});
        QTest::mouseClick(window.Button(ControlName::ConvertAll), Qt::LeftButton);
        QVERIFY(WaitForRunEnd(window.dialog));

        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::StatusColumn),
                 QStringList({"Finished", "Finished", "Finished", "Failed"}));
        // QDir sorts by name without regard to case, hence "old.pdf" between "Novel.pdf" and
        // "Story.pdf". There is no newer.pdf, since the failed book must not leave an output file.
        QCOMPARE(QDir(out).entryList(QDir::Files),
                 QStringList({"Novel.pdf", "old.pdf", "Story.pdf"}));
        for (const QString &pdf : QDir(out).entryList(QDir::Files))
            QVERIFY2(IsPdf(out + "/" + pdf), qPrintable(pdf));
        // A KFX book under an .azw name is named for what it is, and leaves nothing behind.
        QCOMPARE(window.List()->topLevelItem(3)->toolTip(3),
                 QString("KFX books are not supported"));
        // Hidden entries are included, so a leftover dot file fails the test as well. A folder
        // that does not exist also lists as empty and passes.
        QCOMPARE(QDir(m_home.Path() + "/.local/share/Quillora")
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        QVERIFY(window.Idle());
        QVERIFY(window.messages.Texts.isEmpty());
    }

    // Names from an old archive, in Latin-1: Qt shows their bytes as U+FFFD and cannot give
    // them back, yet the books convert, into a folder of such a name, keeping every byte.
    void namesThatAreNotUtf8ConvertByteForByte()
    {
        namespace fs = std::filesystem;
        // The root has a plain ASCII name and can be made through Qt. The odd bytes are added
        // afterwards to std::string paths, which reach the file system unchanged.
        const std::string root = QFile::encodeName(Folder("latin1")).toStdString();
        // A lone 0xE9 is "é" in Latin-1 but not valid UTF-8. A hex escape takes in every hex digit
        // that follows it, so these names work because the next character is a quote, a dot or a
        // "v"; a letter from a to f there would become part of the escape.
        const std::string picked = root + "/a\xE9", listed = root + "/b\xE9",
                          out = root + "/out\xE9";
        for (const std::string &folder : {picked, listed, out})
            fs::create_directory(folder);
        // The two books lie in separate folders so that one can come in through Add Files and the
        // other through Add Folder. Both ways have to keep hold of the real bytes.
        fs::copy_file(Book("sample.azw").toStdString(), picked + "/caf\xE9.azw");
        fs::copy_file(Book("oldformat.azw").toStdString(), listed + "/na\xEFve.azw");
        // Gives the lossy text that Qt code gets for such a path, with U+FFFD for the bad byte.
        // The window is handed only this text and still has to find the file.
        const auto shown = [](const std::string &bytes) {
            return QFile::decodeName(QByteArray::fromStdString(bytes));
        };

        const QString replaced(QChar::ReplacementCharacter);
        Window window(shown(out));
        window.Add({shown(picked + "/caf\xE9.azw")});
        // As with files, the folder has to be set before the click that makes the window take it.
        window.folder = shown(listed);
        QTest::mouseClick(window.Button(ControlName::AddFolder), Qt::LeftButton);
        // Adding a folder shows the output folder last taken again.
        Child<QLineEdit>(window.dialog, ControlName::OutputFolder)->setText(shown(out));
        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::FileColumn),
                 QStringList({"caf" + replaced + ".azw", "na" + replaced + "ve.azw"}));
        QTest::mouseClick(window.Button(ControlName::ConvertAll), Qt::LeftButton);
        QVERIFY(WaitForRunEnd(window.dialog));

        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::StatusColumn),
                 QStringList({"Finished", "Finished"}));
        std::vector<std::string> made;
        // Read with std::filesystem because a Qt listing would show U+FFFD for the odd byte and so
        // hide a wrong one. The iterator gives no fixed order, hence the sort.
        for (const auto &entry : fs::directory_iterator(out))
            made.push_back(entry.path().filename().string());
        std::sort(made.begin(), made.end());
        QCOMPARE(made, (std::vector<std::string>{"caf\xE9.pdf", "na\xEFve.pdf"}));
        for (const std::string &pdf : made) {
            // IsPdf takes a QString and could not name this file, so the same five-byte check is
            // done on the raw path.
            std::ifstream file(out + "/" + pdf, std::ios::binary);
            char head[5] = {};
            QVERIFY(file.read(head, 5) && std::string(head, 5) == "%PDF-");
        }
        QVERIFY(window.messages.Texts.isEmpty());
    }

    // The same answers and outcomes as for a PDF from before the run.
    void twoBooksThatMakeOnePdf_data() { existingTargets_data(); }

    // Book.azw and Book.mobi side by side both make Book.pdf: the second asks, as for any
    // existing PDF, though the first PDF was only made in this run; nothing is replaced
    // without a yes.
    void twoBooksThatMakeOnePdf()
    {
        // The questions column goes unread: only the second book meets an existing PDF, so there
        // is one question whatever the answer.
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QString, status);
        const QString books = Folder("pair");
        Window window(Folder("pair-out"));
        window.Add({CopyTo(Book("sample.azw"), books, "Book.azw"),
                    CopyTo(Book("mobi-sample.mobi"), books, "Book.mobi")});
        // Must be chosen before converting. With the source folder as the target, both books write
        // to the same Book.pdf beside them, and the folder given to Window stays out of it.
        QTest::mouseClick(Child<QRadioButton>(window.dialog, ControlName::SourceFolderOption),
                          Qt::LeftButton);
        const QString pdf = books + "/Book.pdf";
        QByteArray first;
        // Keeps the first book's PDF as it is when row 0 turns "Finished", ahead of the question
        // about the second book. After the run it would be too late, as a yes has overwritten the
        // file by then.
        window.onStatus = [&](int row, const QString &text) {
            if (row == 0 && text == "Finished") {
                QFile file(pdf);
                if (file.open(QIODevice::ReadOnly))
                    first = file.readAll();
            }
        };
        window.messages.Answer = [&](const QString &) { return answer; };
        QTest::mouseClick(window.Button(ControlName::ConvertAll), Qt::LeftButton);
        QVERIFY(WaitForRunEnd(window.dialog));

        QCOMPARE(window.messages.Texts,
                 QStringList({QString("'%1' already exists.\nDo you want to replace it?")
                                  .arg(QDir::toNativeSeparators(pdf))}));
        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::StatusColumn),
                 QStringList({"Finished", status}));
        QVERIFY(IsPdf(pdf));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Without this, a snapshot that was never taken would differ from any PDF and let the
        // replace rows pass.
        QVERIFY(!first.isEmpty());
        // The bytes must match exactly when the second book was refused. This relies on the two
        // fixtures giving different PDFs.
        QCOMPARE(file.readAll() == first, status == "Stopped");
        QVERIFY(window.Idle());
    }

    void stopDuringSecondOfFour()
    {
        const QString out = Folder("stop-out");
        Window window(out);
        window.Add(Books(m_home.Path() + "/stop",
                         {"sample.azw", "oldformat.azw", "hybrid.azw", "sample.azw"}));
        // Stop answered No during the first book, Yes during the second.
        QList<QMessageBox::StandardButton> answers = {QMessageBox::No, QMessageBox::Yes};
        window.messages.Answer = [&](const QString &) { return answers.takeFirst(); };
        window.onStatus = [&](int row, const QString &text) {
            if (text == "Converting..." && row < 2)
                QTimer::singleShot(0, window.Button(ControlName::Stop), &QPushButton::click);
        };
        QTest::mouseClick(window.Button(ControlName::ConvertAll), Qt::LeftButton);
        QVERIFY(WaitForRunEnd(window.dialog));

        const QStringList statuses = ColumnTexts(window.dialog, CQuilloraDlg::StatusColumn);
        QCOMPARE(statuses[0], QString("Finished"));
        // Either end is right: the second book may be done before the stop takes hold. The books
        // after it must not start in either case.
        QVERIFY(statuses[1] == "Finished" || statuses[1] == "Stopped");
        QCOMPARE(statuses.mid(2), QStringList({"Stopped", "Stopped"}));
        const int finished = int(statuses.count("Finished"));
        // The counts follow from what happened: with one book finished the line must say 1
        // converted and 3 stopped, with two finished 2 and 2.
        QCOMPARE(
            window.Summary(),
            QString("%1 converted, 0 kept, 0 failed, %2 stopped.").arg(finished).arg(4 - finished));
        QCOMPARE(window.messages.Texts,
                 QStringList({"Are you sure that you want to stop?",
                              "Are you sure that you want to stop?", "The converting stopped."}));
        QVERIFY(window.Idle());
        QVERIFY(!QFile::exists(out + "/book2.pdf"));
    }

    void convertsBesideTwoCommandLinesInOneHome()
    {
        // What each book gives converted alone: pages and pictures.
        const QStringList kinds = {"large.azw", "oldformat.azw", "hybrid.azw", "sample.azw"};
        const QString aloneOut = Folder("alone-out");
        const QStringList alone = Books(m_home.Path() + "/alone", kinds);
        std::vector<std::string> cli = {CLI_PATH, "-o", aloneOut.toStdString()};
        for (const QString &book : alone)
            cli.push_back(book.toStdString());
        // This run finishes before the others start, so its results are free of any sharing and
        // can serve as the yardstick.
        const ProcessResult ran = RunProcess(cli);
        QVERIFY2(ran.ExitCode == 0, ran.Errors.c_str());
        QMap<QString, QPair<int, int>> expected;
        // Keyed by fixture name, because the same book has a different position in each of the
        // three lists below.
        for (int i = 0; i < kinds.size(); ++i)
            expected[kinds[i]] = PagesAndPictures(QString("%1/book%2.pdf").arg(aloneOut).arg(i));
        // Makes sure that the yardstick itself is sound: a pdfimages run that failed would give -2
        // here.
        QVERIFY(expected["large.azw"].second >= 28);

        // The long book with pictures in each of three programs, and a few
        // small ones beside it, all in one workspace at once.
        const QStringList windowKinds = {"large.azw", "sample.azw", "oldformat.azw"};
        const QStringList firstKinds = {"oldformat.azw", "large.azw", "hybrid.azw"};
        const QStringList secondKinds = {"sample.azw", "hybrid.azw", "oldformat.azw", "large.azw"};
        const QString windowOut = Folder("together-window");
        const QString firstOut = Folder("together-first");
        const QString secondOut = Folder("together-second");
        QProcess first;
        QProcess second;
        // start() returns at once, so both command lines are under way while the window is built
        // and run. Each program gets its own input and output folders, which leaves the workspace
        // as what they share.
        first.start(CLI_PATH, QStringList{"-o", firstOut} +
                                  Books(m_home.Path() + "/together-first-in", firstKinds));
        second.start(CLI_PATH, QStringList{"-o", secondOut} +
                                   Books(m_home.Path() + "/together-second-in", secondKinds));
        Window window(windowOut);
        window.Add(Books(m_home.Path() + "/together-window-in", windowKinds));
        QTest::mouseClick(window.Button(ControlName::ConvertAll), Qt::LeftButton);
        QVERIFY(WaitForRunEnd(window.dialog));
        // waitForFinished() returns false for a process that has already ended, and the event loop
        // may have noticed the end during the window's run, so the state is checked first. The
        // limit is in milliseconds, five minutes for each.
        for (QProcess *cli : {&first, &second})
            QVERIFY(cli->state() == QProcess::NotRunning || cli->waitForFinished(300000));

        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::StatusColumn),
                 QStringList(3, "Finished"));
        QVERIFY(window.messages.Texts.isEmpty());
        const QList<QPair<QString, QStringList>> outputs = {
            {windowOut, windowKinds}, {firstOut, firstKinds}, {secondOut, secondKinds}};
        for (const auto &[out, books] : outputs) {
            for (int i = 0; i < books.size(); ++i) {
                const QString pdf = QString("%1/book%2.pdf").arg(out).arg(i);
                // A picture lost to, or picked up from, another program's work would change one of
                // the two counts.
                QCOMPARE(PagesAndPictures(pdf), expected[books[i]]);
            }
        }
        // All three programs are done at this point, so whatever is still listed was left behind
        // by one of them.
        QCOMPARE(QDir(QString::fromStdWString(WorkspaceFolder()))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void stopQuestionHoldsTheRun_data()
    {
        // The row whose "Converting..." text sets off the press on Stop.
        QTest::addColumn<int>("stopAt");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        // Stop pressed as the first book starts, and as a book whose PDF
        // exists already is reached (its question must wait).
        QTest::newRow("first book, No") << 0 << QMessageBox::No;
        QTest::newRow("first book, Yes") << 0 << QMessageBox::Yes;
        QTest::newRow("existing target, No") << 1 << QMessageBox::No;
        QTest::newRow("existing target, Yes") << 1 << QMessageBox::Yes;
    }

    void stopQuestionHoldsTheRun()
    {
        QFETCH(int, stopAt);
        QFETCH(QMessageBox::StandardButton, answer);
        const QString out = Folder("hold-out");
        // Only books 1 and 2 have an existing PDF. Book 0 converts without a question, so the two
        // stopAt values cover a book being converted and one that is about to ask.
        const QString target1 = MakeFile(out, "book1.pdf", 3);
        const QString target2 = MakeFile(out, "book2.pdf", 3);
        Window window(out);
        window.Add(Books(m_home.Path() + "/hold", {"sample.azw", "sample.azw", "sample.azw"}));

        const QString stopQuestion = "Are you sure that you want to stop?";
        bool asking = false;
        bool held = false;
        bool questionOnTop = false;
        QStringList statusWhileHeld;
        // Answers both kinds of question. For the stop question it keeps the box open until the
        // worker reports itself held; qWaitFor runs the event loop meanwhile, so further progress
        // or a second question could still come through and would be noticed.
        window.messages.Answer = [&](const QString &text) {
            if (text != stopQuestion) {
                // Once true it stays true, so a later question asked in its proper turn cannot
                // wipe out an earlier overlap.
                questionOnTop = questionOnTop || asking;
                return QMessageBox::Yes;
            }
            asking = true;
            held = QTest::qWaitFor([&] { return window.dialog.IsWorkerHeld(); }, 120000);
            // Held: whatever was under way has been shown, and stays so.
            QCoreApplication::processEvents();
            statusWhileHeld = window.statusLog;
            asking = false;
            return answer;
        };
        window.onStatus = [&](int row, const QString &text) {
            if (row == stopAt && text == "Converting...")
                QMetaObject::invokeMethod(window.Button(ControlName::Stop), "click",
                                          Qt::QueuedConnection);
        };
        QTest::mouseClick(window.Button(ControlName::ConvertAll), Qt::LeftButton);
        QVERIFY(WaitForRunEnd(window.dialog));

        QVERIFY(held);
        QVERIFY(!questionOnTop);
        // No book after the one at hand was reached while the question was open.
        for (const QString &entry : statusWhileHeld)
            QVERIFY2(entry.section(':', 0, 0).toInt() <= stopAt, qPrintable(entry));
        const QStringList statuses = ColumnTexts(window.dialog, CQuilloraDlg::StatusColumn);
        if (answer == QMessageBox::No) {
            // The order is the same for both stopAt values: the stop question comes first, and the
            // question about book1.pdf waits until it has been answered.
            QCOMPARE(
                window.messages.Texts,
                QStringList(
                    {stopQuestion,
                     QString("'%1' already exists.\nDo you want to replace it?").arg(target1),
                     QString("'%1' already exists.\nDo you want to replace it?").arg(target2)}));
            QCOMPARE(statuses, QStringList(3, "Finished"));
        } else {
            QCOMPARE(window.messages.Texts, QStringList({stopQuestion, "The converting stopped."}));
            QCOMPARE(statuses.mid(0, stopAt), QStringList(stopAt, "Finished"));
            QVERIFY(statuses[stopAt] == "Stopped" || statuses[stopAt] == "Finished");
            // For stopAt 0 this expects two stopped rows, for stopAt 1 one. The line for the rows
            // before stopAt compares two empty lists when stopAt is 0.
            QCOMPARE(statuses.mid(stopAt + 1), QStringList(2 - stopAt, "Stopped"));
            QVERIFY(!IsPdf(target2));
        }
        QVERIFY(window.Idle());
    }

    void pressOnStopReleasedAfterTheRunStartsNothing()
    {
        const QString out = Folder("press-out");
        Window window(out);
        window.Add(Books(m_home.Path() + "/press", {"sample.azw"}));
        // Mouse events go to the native window and not to a button, so Qt itself works out which
        // widget is under the point, as it does for a real mouse.
        QWindow *handle = window.dialog.windowHandle();
        QPushButton *stop = window.Button(ControlName::Stop);
        QPushButton *convertAll = window.Button(ControlName::ConvertAll);
        // Where Stop is, and so where Convert All comes back.
        QPoint place;
        window.onStatus = [&](int, const QString &text) {
            if (text != "Converting...")
                return;
            QMetaObject::invokeMethod(
                &window.dialog,
                [&] {
                    // Mapped to the dialog, since the press below is given in window coordinates.
                    // Only the press is sent here; the release follows after the run, when Convert
                    // All stands in this place.
                    place = stop->mapTo(&window.dialog, stop->rect().center());
                    QTest::mousePress(handle, Qt::LeftButton, {}, place);
                },
                Qt::QueuedConnection);
        };
        // The Convert buttons that come back let presses pass for a moment.
        bool guarded = false;
        // The guard lasts only a moment, so it is read as the button is shown and not after the
        // wait. The button's first show was over before this watch was made, so the value comes
        // from its return at the end of the run.
        EventWatch watch(convertAll, QEvent::Show, [&] {
            guarded = static_cast<CxSkinButton *>(convertAll)->IgnoresPresses();
        });
        QTest::mouseClick(convertAll, Qt::LeftButton);
        QVERIFY(WaitForRunEnd(window.dialog));
        QVERIFY(window.Idle());
        // Shows that the setup holds: the release lands on Convert All, where a full click would
        // start a second run.
        QVERIFY(convertAll->geometry().contains(place));
        QVERIFY(guarded);

        QTest::mouseRelease(handle, Qt::LeftButton, {}, place);
        QCoreApplication::processEvents();
        QVERIFY(!window.dialog.IsRunActive());
        QVERIFY(window.Idle());
        // A second run would have added another pair of entries.
        QCOMPARE(window.statusLog, QStringList({"0:Converting...", "0:Finished"}));
        QVERIFY(window.messages.Texts.isEmpty());
    }

    void closeRefusedWhileConverting()
    {
        const QString out = Folder("close-out");
        Window window(out);
        window.Add(Books(m_home.Path() + "/close", {"sample.azw"}));
        window.onStatus = [&](int, const QString &text) {
            if (text == "Converting...")
                QTimer::singleShot(0, &window.dialog, &QWidget::close);
        };
        // Counts the times the dialog really ends. A refused close must leave it at zero.
        QSignalSpy finished(&window.dialog, &QDialog::finished);
        QTest::mouseClick(window.Button(ControlName::ConvertAll), Qt::LeftButton);
        QVERIFY(WaitForRunEnd(window.dialog));
        QCOMPARE(window.messages.Texts,
                 QStringList({"Operation is not supported.\nPlease stop the converting."}));
        QVERIFY(window.dialog.isVisible());
        QCOMPARE(finished.count(), 0);
        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::StatusColumn), QStringList({"Finished"}));

        // Once the run is over the close goes through.
        window.dialog.close();
        // With no run active the dialog ends within close() itself, so there is nothing to wait
        // for.
        QCOMPARE(finished.count(), 1);
        QVERIFY(!window.dialog.isVisible());
    }

    void closeWhileStopping()
    {
        const QString out = Folder("closestop-out");
        Window window(out);
        window.Add(Books(m_home.Path() + "/closestop", {"sample.azw", "sample.azw", "sample.azw"}));
        QSignalSpy finished(&window.dialog, &QDialog::finished);
        bool closedEarly = false;
        window.onStatus = [&](int row, const QString &text) {
            if (text != "Converting..." || row != 1)
                return;
            QTimer::singleShot(0, &window.dialog, [&] {
                // click() comes back after the stop question has been answered, so the close
                // arrives with the stop already under way. That is what sets this apart from a
                // close during a plain run, which is refused.
                window.Button(ControlName::Stop)->click();
                window.dialog.close();
                // Gone from the screen, but not ended while the worker runs.
                closedEarly = !window.dialog.isVisible() && finished.isEmpty();
            });
        };
        QTest::mouseClick(window.Button(ControlName::ConvertAll), Qt::LeftButton);
        // The dialog's end is awaited here and not just the run's, because after this close it
        // comes late, once the worker is done. The spy was made before the click, and the wait
        // begins before the second book is reached.
        QVERIFY(finished.wait(120000));
        QVERIFY(closedEarly);
        QVERIFY(!window.dialog.IsRunActive());
        // Stopped quietly: the user has already left.
        QCOMPARE(window.messages.Texts, QStringList({"Are you sure that you want to stop?"}));
        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::StatusColumn).last(), QString("Stopped"));
        QVERIFY(QFile::exists(m_home.ConfigFile()));
    }
};

// The test object needs a UiTestHome for its constructor, which QTEST_MAIN could not supply, as it
// builds the object without arguments. The .moc include has to follow because the Q_OBJECT class
// is defined in a source file.
TARNWICK_UI_TEST_MAIN(TestConversion)
#include "test_conversion.moc"
