// Prints how long the window takes to paint, offscreen, with 200 books
// listed: the whole window at 1920 x 1080, and the window resized in steps
// from 850 x 650 to 1920 x 1080 and back, painting at every step. Median and
// worst paint against one frame at 60 Hz. Set QT_SCALE_FACTOR=2 for 200 %.
#include "benchhome.h"
#include "controlids.h"
#include "cquilloraapp.h"
#include "cquilloradlg.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr double kFrameMs = 16;

void Report(const char *what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("%s: %zu times, median %.2f ms, worst %.2f ms (limit %.0f ms, worst/limit %.2f)\n",
                what, times.size(), times[times.size() / 2], times.back(), kFrameMs,
                times.back() / kFrameMs);
}

double TimeMs(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    BenchHome home;
    CQuilloraApp app(argc, argv);

    const QString books = home.Path() + "/books";
    QDir().mkpath(books);
    for (int i = 0; i < 200; ++i) {
        QFile file(QString("%1/book %2.azw").arg(books).arg(i, 3, 10, QChar('0')));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(2048, 'x'));
    }

    CQuilloraDlg dialog;
    dialog.PickFolder = [&] { return books; };
    dialog.show();
    dialog.findChild<QPushButton *>(ControlName::AddFolder)->click();
    std::printf("scale %.0f %%\n", dialog.devicePixelRatioF() * 100);

    dialog.resize(1920, 1080);
    QCoreApplication::processEvents();
    dialog.repaint(); // first paint: fonts and pictures warm up
    std::vector<double> times;
    for (int i = 0; i < 100; ++i)
        times.push_back(TimeMs([&] { dialog.repaint(); }));
    Report("whole window at 1920 x 1080", times);

    // Each step as the window handles it (the new size, the layout, the
    // paint that brings), and the paint alone once more.
    std::vector<double> steps;
    times.clear();
    const auto step = [&](int w, int h) {
        steps.push_back(TimeMs([&] {
            dialog.resize(w, h);
            QCoreApplication::processEvents();
        }));
        if (dialog.size() != QSize(w, h))
            std::printf("the window is %dx%d, not %dx%d\n", dialog.width(), dialog.height(), w, h);
        times.push_back(TimeMs([&] { dialog.repaint(); }));
    };
    for (int i = 0; i <= 50; ++i)
        step(850 + (1920 - 850) * i / 50, 650 + (1080 - 650) * i / 50);
    for (int i = 50; i >= 0; --i)
        step(850 + (1920 - 850) * i / 50, 650 + (1080 - 650) * i / 50);
    Report("resized in 102 steps between 850 x 650 and 1920 x 1080, each step with its layout",
           steps);
    Report("the same steps, the paint alone", times);
    dialog.close();
    return 0;
}
