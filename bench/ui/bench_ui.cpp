// Prints the window's figures, offscreen, in a temporary home:
//   Add Folder over 2,000 books: milliseconds until they are listed;
//   a run over three books: the longest the event loop went unserved.
#include "benchhome.h"
#include "cmylistctrl.h"
#include "controlids.h"
#include "cquilloraapp.h"
#include "cquilloradlg.h"
#include "platform.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kBooks = 2000;

// Looks a widget up by type and object name. findChild gives null when nothing matches, and the
// callers use the result at once, so a renamed or retyped control has to be followed here.
template <typename T> T *Child(const CQuilloraDlg &dialog, const char *name)
{
    return dialog.findChild<T *>(QLatin1String(name));
}

// Fills a folder with dummy files, then adds and clears it five times in one window, timing the
// adding alone.
void BenchAddFolder(const QString &home)
{
    const QString folder = home + "/many";
    QDir().mkpath(folder);
    const QByteArray content(3000, 'x');
    for (int i = 0; i < kBooks; ++i) {
        // The index is padded to four digits, so 7 gives "book 0007.azw". Each QFile closes at the
        // end of its round, which puts its content on disk before the window reads the folder.
        QFile file(QString("%1/book %2.azw").arg(folder).arg(i, 4, 10, QChar('0')));
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }

    CQuilloraDlg dialog;
    dialog.PickFolder = [&] { return folder; };
    dialog.show();
    // Handles what show() has queued, so that the first timed round does not pay for it.
    QCoreApplication::processEvents();
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        Child<QPushButton>(dialog, ControlName::AddFolder)->click();
        dialog.repaint();
        QCoreApplication::processEvents();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (Child<CMyListCtrl>(dialog, ControlName::FileList)->GetItemCount() != kBooks)
            std::printf("add folder: wrong row count\n");
        // The time is already taken, so clearing is not counted; the next round again expects
        // exactly kBooks rows.
        Child<QPushButton>(dialog, ControlName::RemoveAll)->click();
    }
    // Sorted, the five times have their median at index 2 and the worst at the back.
    std::sort(times.begin(), times.end());
    std::printf("add folder, %d books: median %.1f ms, worst %.1f ms (limit 1000 ms)\n", kBooks,
                times[times.size() / 2], times.back());
    dialog.close();
}

// Runs a real conversion while a short timer ticks in the same event loop; the gaps between ticks
// show how long the loop was held up.
void BenchEventLoop(const QString &home)
{
    const QString out = home + "/out";
    QDir().mkpath(out);
    CQuilloraDlg dialog;
    dialog.ShowMessage = [](const QString &text, QMessageBox::StandardButtons) {
        std::printf("unexpected message: %s\n", qPrintable(text));
        return QMessageBox::Ok;
    };
    QStringList books;
    for (const char *name : {"large.azw", "oldformat.azw", "sample.azw"})
        books.append(QStringLiteral(TEST_DATA_DIR "/") + name);
    dialog.PickSourceFiles = [&] { return books; };
    dialog.show();
    Child<QPushButton>(dialog, ControlName::AddFiles)->click();
    Child<QLineEdit>(dialog, ControlName::OutputFolder)->setText(out);

    // A 5 ms timer: any gap well past that is time the loop did not run.
    QElapsedTimer clock;
    // Zero is the moment the clock starts, so the first gap also covers the work done inside the
    // Convert All click.
    qint64 last = 0;
    std::vector<qint64> gaps;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    // Missed ticks do not pile up: a loop held for 40 ms shows as one gap of at least 40 ms, not
    // as eight short ones.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps.push_back(now - last);
        last = now;
    });
    clock.start();
    ticker.start(5);
    Child<QPushButton>(dialog, ControlName::ConvertAll)->click();
    // Sleeps until an event arrives; the running ticker brings one regularly, so the end of the
    // run is noticed soon.
    while (dialog.IsRunActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ticker.stop();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;

    std::sort(gaps.begin(), gaps.end());
    const auto ms = [](qint64 ns) { return double(ns) / 1e6; };
    std::printf("event loop during a %.1f s run over 3 books: %zu ticks, median gap %.1f ms, "
                "99th %.1f ms, longest %.1f ms (limit 50 ms)\n",
                seconds, gaps.size(), ms(gaps[gaps.size() / 2]), ms(gaps[gaps.size() * 99 / 100]),
                ms(gaps.back()));
    dialog.close();
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application, which reads the platform and folders from the environment;
    // declared first, it is also destroyed last.
    BenchHome home;
    CQuilloraApp app(argc, argv);
    // Only the figures: no engine diagnostics, no tool output.
    platform::SetDebugSink([](std::string_view) {});
    BenchAddFolder(home.Path());
    BenchEventLoop(home.Path());
    return 0;
}
