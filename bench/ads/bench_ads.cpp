// The advertisement panel's cost, each figure from a fresh process of the
// window (offscreen, in a temporary home) against a server on the loopback
// address:
//   start to first paint, with the panel offline, with the page to be shown,
//   and in a build without the panel;
//   memory of the program and its web engine processes (PSS) in the same
//   three cases, the page shown;
//   the event loop's longest stall while the page loads, and the one in
//   which the web engine starts (once, before the first page).
// Usage: bench_ads [BENCH_ADS_OF_A_BUILD_WITHOUT_THE_PANEL]
#include "adtestsupport.h"
#include "cadsdialog.h"
#include "cexplorer.h"
#include "cquilloraapp.h"
#include "cquilloradlg.h"
#include "httptestserver.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRuns = 5;
// Long enough for the panel's first ticks: what an idle window settles to.
constexpr int kSettleMs = 4500;

// ---- The window, in the child process ----

class FirstPaint : public QObject
{
public:
    bool Seen = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !Seen) {
            Seen = true;
            std::printf("painted\n");
            std::fflush(stdout);
        }
        return false;
    }
};

void WaitUntil(const std::function<bool()> &condition)
{
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

int RunWindow(int argc, char **argv, const QString &mode, const QString &server)
{
    QTemporaryDir home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    CQuilloraApp app(argc, argv);
    QSettings().setValue("AdServer", server);

    CQuilloraDlg dialog;
    FirstPaint paint;
    dialog.installEventFilter(&paint);
    // A 5 ms timer: any gap well past that is time the loop did not run. The
    // gap in which the web view was made is the web engine's start; the
    // longest after it, until the page shows, is the page's load.
    QElapsedTimer clock;
    qint64 last = 0, engineStart = 0, longestLoading = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const auto *browser = dialog.AdPanel->findChild<CExplorer *>(AdControlName::Browser);
        if (engineStart)
            longestLoading = std::max(longestLoading, now - last);
        else if (browser->View())
            engineStart = now - last;
        last = now;
    });
    clock.start();
    ticker.start(5);
    dialog.show();
    WaitUntil([&] { return paint.Seen; });
    if (mode == "paint")
        return 0;

    if (mode == "page") {
        WaitUntil([&] { return dialog.AdPanel->IsPageShown(); });
        ticker.stop();
        std::printf("stall %.1f %.1f\n", double(longestLoading) / 1e6, double(engineStart) / 1e6);
        QElapsedTimer settle;
        settle.start();
        WaitUntil([&] { return settle.elapsed() > 500; });
    } else {
        WaitUntil([&] { return clock.elapsed() > kSettleMs; });
    }
    ticker.stop();
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    dialog.close();
    return 0;
}

// ---- The parent: starts the windows and measures them ----

// Proportional set size of a process and all its descendants, in MB.
double TreePssMb(qint64 root)
{
    std::multimap<qint64, qint64> children;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFile stat("/proc/" + entry + "/stat");
        if (!isPid || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.emplace(fields[1].toLongLong(), pid);
    }
    double kb = 0;
    std::vector<qint64> todo{root};
    while (!todo.empty()) {
        const qint64 pid = todo.back();
        todo.pop_back();
        QFile rollup(QString("/proc/%1/smaps_rollup").arg(pid));
        if (rollup.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : rollup.readAll().split('\n')) {
                if (line.startsWith("Pss:"))
                    kb += line.simplified().split(' ').value(1).toDouble();
            }
        }
        const auto [from, to] = children.equal_range(pid);
        for (auto it = from; it != to; ++it)
            todo.push_back(it->second);
    }
    return kb / 1024;
}

QString ReadLine(QProcess &process)
{
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(60000))
            return {};
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

double StartToPaintMs(const QString &program, const QString &mode, const QString &server)
{
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        QProcess window;
        QElapsedTimer timer;
        timer.start();
        window.start(program, {"--window", "paint", server});
        if (ReadLine(window) != "painted")
            std::printf("%s: the window did not paint\n", qPrintable(mode));
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        window.waitForFinished();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Settled
{
    double PssMb = 0;
    QString Stall;
};

Settled Settle(const QString &program, const QString &mode, const QString &server)
{
    QProcess window;
    window.start(program, {"--window", mode, server});
    Settled settled;
    for (QString line; (line = ReadLine(window)) != "ready";) {
        if (line.isEmpty()) {
            std::printf("%s: the window did not settle\n", qPrintable(mode));
            break;
        }
        if (line.startsWith("stall "))
            settled.Stall = line.mid(6);
    }
    settled.PssMb = TreePssMb(window.processId());
    window.write("\n");
    window.closeWriteChannel();
    window.waitForFinished();
    return settled;
}

std::string AdvertisementPage()
{
    return R"(<!doctype html><html><head><meta charset="utf-8"><style>
body { margin: 0; font-family: sans-serif; background: #fdf6e3; color: #533 }
h1 { font-size: 22px; margin: 12px } p { margin: 8px 12px }
a { display: block; margin: 12px; padding: 10px; background: #c44; color: #fff; text-align: center }
</style></head><body><img src="banner.png" width="245" height="200" alt="">
<h1>Bookbinder's Almanac</h1><p id="offer">Hand-set type, linen covers, sewn signatures.</p>
<a href="https://www.example.org/" target="_blank">See the catalogue</a>
<script>var n = 0; setInterval(function () {
  document.getElementById('offer').textContent = 'Autumn offer ' + (++n % 3 + 1) + ' of 3'; }, 1000);
</script></body></html>)";
}

std::string BannerPng()
{
    QImage banner(245, 200, QImage::Format_RGB32);
    QPainter painter(&banner);
    QLinearGradient gradient(0, 0, 245, 200);
    gradient.setColorAt(0, QColor(200, 80, 60));
    gradient.setColorAt(1, QColor(250, 220, 160));
    painter.fillRect(banner.rect(), gradient);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    banner.save(&buffer, "PNG");
    return png.toStdString();
}

int RunBench(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    const QString withoutPanel = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Chromium refuses to start as root with its sandbox on; the benchmark,
    // unlike the program, may switch it off.
    if (::getuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");

    HttpTestServer server;
    server.Route("/ads/tarnwick/ads.php",
                 {200, "text/html; charset=utf-8", AdvertisementPage(), ""});
    server.Route("/ads/tarnwick/banner.png", {200, "image/png", BannerPng(), ""});
    const QString online = QString::fromStdString(server.Authority());
    const ClosedPort closed;
    const QString offline = QString("127.0.0.1:%1").arg(closed.Port());

    const double paintOffline = StartToPaintMs(self, "offline", offline);
    const double paintPage = StartToPaintMs(self, "page", online);
    const Settled settledOffline = Settle(self, "offline", offline);
    const Settled settledPage = Settle(self, "page", online);
    std::printf("start to first paint (median of %d): panel offline %.0f ms, page to be shown "
                "%.0f ms\n",
                kRuns, paintOffline, paintPage);
    std::printf("memory, program and web engine processes (PSS): panel offline %.1f MB, page "
                "shown %.1f MB (%.2fx)\n",
                settledOffline.PssMb, settledPage.PssMb, settledPage.PssMb / settledOffline.PssMb);
    double loading = 0, engineStart = 0;
    std::sscanf(qPrintable(settledPage.Stall), "%lf %lf", &loading, &engineStart);
    std::printf("event loop while the page loads: longest stall %.1f ms (limit 50 ms); the web "
                "engine's start, once, before it: %.1f ms\n",
                loading, engineStart);
    if (!withoutPanel.isEmpty()) {
        const double paintPlain = StartToPaintMs(withoutPanel, "plain", offline);
        const Settled settledPlain = Settle(withoutPanel, "plain", offline);
        std::printf("build without the panel: first paint %.0f ms (panel offline %.2fx), memory "
                    "%.1f MB (panel offline %.2fx, page shown %.2fx)\n",
                    paintPlain, paintOffline / paintPlain, settledPlain.PssMb,
                    settledOffline.PssMb / settledPlain.PssMb,
                    settledPage.PssMb / settledPlain.PssMb);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::string(argv[1]) == "--window")
        return RunWindow(argc, argv, QString::fromLocal8Bit(argv[2]),
                         QString::fromLocal8Bit(argv[3]));
    return RunBench(argc, argv);
}
