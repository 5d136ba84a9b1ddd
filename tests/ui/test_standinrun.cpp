// Runs of the real window with the stand-in tools beside this program
// (bin/standin/core), whose timing the tests set: a batch fast enough to
// follow every step of, and a tool that waits until it is ended.
#include "cmylistctrl.h"
#include "pathrules.h"
#include "quitsignals.h"
#include "testsupport.h"
#include "uitestsupport.h"

#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <csignal>
#include <filesystem>

class TestStandInRun : public QObject
{
    Q_OBJECT

public:
    explicit TestStandInRun(UiTestHome &home) : m_home(home) {}

private:
    QStringList Books(const QString &name, int count)
    {
        const QString folder = m_home.Path() + "/" + name;
        QDir(folder).removeRecursively();
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths.append(CopyTo(Book("sample.azw"), folder, QString("book%1.azw").arg(i)));
        return paths;
    }

    // A window over the books, converting into a folder of its own.
    void Start(CQuilloraDlg &dialog, MessageRecorder &messages, const QStringList &books)
    {
        messages.Install(dialog);
        dialog.PickSourceFiles = [books] { return books; };
        const QString out = m_home.Path() + "/out";
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        Child<QLineEdit>(dialog, ControlName::OutputFolder)->setText(out);
        dialog.show();
        Child<QPushButton>(dialog, ControlName::AddFiles)->click();
        Child<QPushButton>(dialog, ControlName::ConvertAll)->click();
    }

    UiTestHome &m_home;

private slots:
    void everyStepOfThirtyBooksMovesTheBar()
    {
        CQuilloraDlg dialog;
        MessageRecorder messages;
        QList<int> bar;
        QProgressBar *progress = Child<QProgressBar>(dialog, ControlName::Progress);
        connect(progress, &QProgressBar::valueChanged, this, [&](int value) { bar.append(value); });
        Start(dialog, messages, Books("thirty", 30));
        QVERIFY(WaitForRunEnd(dialog));

        // 30 books of four steps: from 0 the bar goes one unit at each, to its end.
        QList<int> everyStep;
        for (int step = 0; step <= 120; ++step)
            everyStep.append(step);
        QCOMPARE(bar, everyStep);
        QCOMPARE(progress->maximum(), 120);
        QCOMPARE(ColumnTexts(dialog, CQuilloraDlg::StatusColumn), QStringList(30, "Finished"));
        QVERIFY(messages.Texts.isEmpty());
    }

    void aQuitSignalEndsTheRunItsToolAndTheWindow_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void aQuitSignalEndsTheRunItsToolAndTheWindow()
    {
        QFETCH(int, signal);
        const std::filesystem::path pids = (m_home.Path() + "/pids").toStdString();
        std::filesystem::remove(pids);
        qputenv("FAKETOOL_PIDS", QByteArray::fromStdString(pids.string()));
        qputenv("FAKETOOL_HANG", "mobi2html");

        CQuilloraDlg dialog;
        MessageRecorder messages;
        // As the program does it.
        QuitSignals quitSignals;
        connect(&quitSignals, &QuitSignals::quitRequested, &dialog, &CQuilloraDlg::QuitNow);
        QSignalSpy finished(&dialog, &QDialog::finished);
        Start(dialog, messages, Books("quit", 2));
        QVERIFY(QTest::qWaitFor([&] { return !ReadPids(pids).empty(); }, 120000));
        std::raise(signal);
        QVERIFY(finished.wait(120000));

        qunsetenv("FAKETOOL_PIDS");
        qunsetenv("FAKETOOL_HANG");
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.IsRunActive());
        // Quietly: nobody is there to read a message.
        QVERIFY(messages.Texts.isEmpty());
        QCOMPARE(ColumnTexts(dialog, CQuilloraDlg::StatusColumn),
                 QStringList({"Stopped", "Stopped"}));
        // The tool is gone, and with the run nothing of it is left.
        const std::vector<int> started = ReadPids(pids);
        QCOMPARE(int(started.size()), 1);
        AwaitProcessEnd(started[0]);
        QCOMPARE(QDir(QString::fromStdWString(WorkspaceFolder()))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        QVERIFY(QFile::exists(m_home.ConfigFile()));
    }

    void aQuitSignalWhileTheStopQuestionHoldsTheRunEndsIt()
    {
        // Each tool takes a moment, so that the held worker waits at a step's end.
        qputenv("FAKETOOL_SLEEP", "200");
        CQuilloraDlg dialog;
        MessageRecorder messages;
        QuitSignals quitSignals;
        connect(&quitSignals, &QuitSignals::quitRequested, &dialog, &CQuilloraDlg::QuitNow);
        QSignalSpy finished(&dialog, &QDialog::finished);
        bool heldWhenAsked = false;
        bool quitWhileAsked = false;
        messages.Answer = [&](const QString &) {
            // The question is open and the run waits for it, when SIGTERM comes.
            heldWhenAsked = QTest::qWaitFor([&] { return dialog.IsWorkerHeld(); }, 120000);
            std::raise(SIGTERM);
            quitWhileAsked = QTest::qWaitFor([&] { return !dialog.isVisible(); }, 120000);
            return QMessageBox::No;
        };
        Start(dialog, messages, Books("held", 2));
        QVERIFY(QTest::qWaitFor(
            [&] { return !ColumnTexts(dialog, CQuilloraDlg::StatusColumn).first().isEmpty(); },
            120000));
        Child<QPushButton>(dialog, ControlName::Stop)->click();
        QVERIFY(finished.wait(120000));
        qunsetenv("FAKETOOL_SLEEP");

        QVERIFY(heldWhenAsked);
        QVERIFY(quitWhileAsked);
        QCOMPARE(messages.Texts, QStringList({"Are you sure that you want to stop?"}));
        QCOMPARE(ColumnTexts(dialog, CQuilloraDlg::StatusColumn).last(), QString("Stopped"));
        QCOMPARE(QDir(QString::fromStdWString(WorkspaceFolder()))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }
};

TARNWICK_UI_TEST_MAIN(TestStandInRun)
#include "test_standinrun.moc"
