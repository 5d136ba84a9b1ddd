// The advertisement panel in the real window, offscreen, against a server of
// the test's own on the loopback address, with the timer shortened.
#include "adtestsupport.h"
#include "cadsdialog.h"
#include "cexplorer.h"
#include "httptestserver.h"
#include "uitestsupport.h"

#include <QDesktopServices>
#include <QDirIterator>
#include <QImage>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

const std::string kAdPath = "/ads/tarnwick/ads.php";

// The fixed layout, blocks of 120 pixels with no margin, lets a test click a link by its position
// without asking the page where it is.
HttpTestServer::Response Page(const std::string &body)
{
    return {200, "text/html; charset=utf-8",
            "<!doctype html><html><head><style>body { margin: 0 } a { display: block; height: "
            "120px; background: #4a8; color: #fff }</style></head><body>" +
                body + "</body></html>",
            ""};
}

// Takes what the page hands to the system's browser.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> Urls;

public slots:
    // QDesktopServices calls this by its name, so it has to stay a slot that takes one QUrl.
    void Open(const QUrl &url) { Urls.append(url); }
};

} // namespace

class TestAdPanel : public QObject
{
    Q_OBJECT

public:
    explicit TestAdPanel(UiTestHome &home) : m_home(home) {}

private:
    UiTestHome &m_home;

    // The panel and the widgets found in it belong to the dialog and die with it. The check state
    // is shared instead: a test that copies the pointer can still read the counts after the window
    // has gone. The server's address has to be stored before one of these is made.
    struct Window
    {
        CQuilloraDlg dialog;
        CAdsDialog *panel = nullptr;
        CExplorer *browser = nullptr;
        QLabel *picture = nullptr;
        std::shared_ptr<const AdCheckState> checks;

        Window()
        {
            dialog.show();
            panel = dialog.AdPanel;
            browser = panel->findChild<CExplorer *>(AdControlName::Browser);
            picture = panel->findChild<QLabel *>(AdControlName::Picture);
            checks = panel->CheckState();
        }
        ~Window() { dialog.close(); }
        bool ChecksFinished(int count) const
        {
            // The count runs from the start of the state, not from this call; to wait for further
            // checks, add to the present count.
            return WaitFor([&] { return checks->Finished >= count; });
        }
        bool ShowsPicture() const
        {
            // The size is compared too, so a picture that is visible but does not fill the panel
            // does not pass.
            return picture->isVisible() && !browser->isVisible() && !panel->IsPageShown() &&
                   picture->size() == panel->contentsRect().size();
        }
        bool ShowsPage() const
        {
            return panel->IsPageShown() && browser->isVisible() && !picture->isVisible();
        }
    };

    static void UseServer(const std::string &authority)
    {
        // The value stays in the settings after the test that wrote it, so each test that opens a
        // window stores its own first.
        QSettings().setValue("AdServer", QString::fromStdString(authority));
    }

private slots:
    // Qt Test runs this once before the test functions, so the short intervals are set before the
    // first window exists.
    void initTestCase() { CAdsDialog::SetTimerIntervals(10, 300); }

    void panelOnTheFrame()
    {
        ClosedPort closed;
        UseServer("127.0.0.1:" + std::to_string(closed.Port()));
        Window window;
        const auto *frame = Child<QWidget>(window.dialog, ControlName::AdFrame);
        QCOMPARE(window.panel->parentWidget(), &window.dialog);
        QCOMPARE(window.panel->geometry(), frame->geometry());
        window.dialog.resize(1000, 800);
        QCOMPARE(window.panel->geometry(), frame->geometry());
        // bottomRight() is the last pixel inside the rectangle: with 5 pixels free at the right
        // and bottom of 1000 by 800 it is (994, 794).
        QCOMPARE(window.panel->geometry().bottomRight(), QPoint(1000 - 5 - 1, 800 - 5 - 1));
    }

    void offline()
    {
        ClosedPort closed;
        UseServer("127.0.0.1:" + std::to_string(closed.Port()));
        Window window;
        QVERIFY(window.panel->IsChecking());
        // Three rounds rather than one show that a failed check is followed by others and that
        // repeated failures leave the initial look alone.
        QVERIFY(window.ChecksFinished(3));
        QCOMPARE(window.checks->Reachable.load(), 0);
        // The initial look: the (empty) browser over the picture; the web
        // engine was never started.
        QVERIFY(window.browser->isVisible() && window.picture->isVisible());
        QVERIFY(!window.panel->IsPageShown());
        QVERIFY(!window.browser->View());
    }

    void pageShown()
    {
        HttpTestServer server;
        server.Route(kAdPath, Page("<a href=\"/elsewhere\">advertisement</a>"));
        UseServer(server.Authority());
        Window window;
        QVERIFY(WaitFor([&] { return window.ShowsPage(); }));
        // Asked for only after a check had found the server.
        const std::vector<std::string> log = server.Log();
        // A connection that closes without a request is logged as an empty string, which is what a
        // check leaves. Had no check been logged, firstCheck would be the end and the comparison
        // would fail; had no page been asked for, the comparison could still hold, so firstPage is
        // tested against the end as well.
        const auto firstCheck = std::find(log.begin(), log.end(), std::string());
        const auto firstPage = std::find(log.begin(), log.end(), kAdPath);
        QVERIFY(firstCheck < firstPage && firstPage != log.end());
        // Checks go on, navigations do not.
        QVERIFY(window.ChecksFinished(window.checks->Finished + 3));
        QCOMPARE(server.Requests(kAdPath), 1);
        QVERIFY(window.ShowsPage());

        // A book dropped on the page goes into the list, as anywhere else.
        QTemporaryDir books;
        const QString book = MakeFile(books.path(), "dropped.azw", 10);
        QCOMPARE(DropPaths(window.dialog, window.browser, {book}), Qt::CopyAction);
        QCOMPARE(ColumnTexts(window.dialog, 0), QStringList({"dropped.azw"}));

        // Tab goes round the window's own controls, never into the page.
        QWidget *first = Child<QWidget>(window.dialog, ControlName::AddFiles);
        first->setFocus(Qt::TabFocusReason);
        QWidget *focus = first;
        // Each key goes to the widget that took the focus last, so the walk follows the window's
        // real tab order. Losing the focus altogether fails as well, and is tested before the
        // pointer is used.
        for (int step = 0; step < 20; ++step) {
            QTest::keyClick(focus, Qt::Key_Tab);
            focus = QApplication::focusWidget();
            QVERIFY(focus && !window.panel->isAncestorOf(focus));
        }
    }

    void errorThenPage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("headers");
        QTest::newRow("server error") << 500 << "text/html"
                                      << "";
        QTest::newRow("not found") << 404 << "text/html"
                                   << "";
        // The status is 200 here, so the panel cannot go by the status alone: the answer becomes a
        // download and leaves no page to show.
        QTest::newRow("no page but a download")
            << 200 << "application/octet-stream"
            << "Content-Disposition: attachment; filename=\"ads.bin\"\r\n";
    }
    void errorThenPage()
    {
        QFETCH(int, status);
        QFETCH(QString, type);
        QFETCH(QString, headers);
        HttpTestServer server;
        server.Route(kAdPath, {status, type.toStdString(), "<p>no advertisement</p>",
                               headers.toStdString()});
        UseServer(server.Authority());
        Window window;
        QVERIFY(WaitFor([&] { return server.Requests(kAdPath) >= 1; }));
        // The initial look has the browser visible over the picture, so this cannot pass before
        // the failed load has hidden the browser.
        QVERIFY(WaitFor([&] { return window.ShowsPicture(); }));
        QVERIFY(window.browser->View());

        // The route changes under a running panel, which has to ask again by itself. Failed rounds
        // may have repeated before the change, hence at least two requests and not exactly two.
        server.Route(kAdPath, Page("<p>advertisement</p>"));
        QVERIFY(WaitFor([&] { return window.ShowsPage(); }));
        QVERIFY(server.Requests(kAdPath) >= 2);
    }

    void pageContained()
    {
        const QString secret = m_home.Path() + "/secret.png";
        // A real image, readable by the test's user, so that an error in the page means the file
        // was kept from it and not that the picture was broken.
        QImage(8, 8, QImage::Format_RGB32).save(secret);
        const std::string secretUrl = QUrl::fromLocalFile(secret).toString().toStdString();
        HttpTestServer server;
        server.Route("/download.bin",
                     {200, "application/octet-stream", "payload",
                      "Content-Disposition: attachment; filename=\"download.bin\"\r\n"});
        // The page tells how each attempt ended by asking for /report/ and a word, which makes the
        // server's log the test's view into the script. Success has a word of its own, so a
        // granted permission shows up by name. Camera and clipboard exist only in secure contexts,
        // and http on the loopback address counts as one; from another address the script would
        // stop there with an exception.
        server.Route(kAdPath, Page(R"(
<a id="away" href="/clicked" target="_blank">away</a>
<a id="here" href="/elsewhere">here</a>
<script>
function report(what) { fetch('/report/' + what).catch(function () {}); }
var picture = new Image();
picture.onload = function () { report('file-loaded'); };
picture.onerror = function () { report('file-blocked'); };
picture.src = ')" + secretUrl + R"(';
fetch(')" + secretUrl + R"(').then(function () { report('file-read'); },
                              function () { report('file-read-blocked'); });
report(window.open('/popup') ? 'window-opened' : 'window-refused');
navigator.geolocation.getCurrentPosition(function () { report('location-granted'); },
                                         function () { report('location-denied'); });
Notification.requestPermission().then(function (p) { report('notification-' + p); });
navigator.mediaDevices.getUserMedia({video: true}).then(function () { report('camera-granted'); },
                                                         function () { report('camera-denied'); });
navigator.clipboard.readText().then(function () { report('clipboard-read'); },
                                    function () { report('clipboard-denied'); });
var save = document.createElement('a');
save.href = '/download.bin';
save.download = 'download.bin';
document.body.appendChild(save);
save.click();
</script>)"));
        UseServer(server.Authority());
        UrlCatcher browser;
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(scheme, &browser, "Open");
        // The handlers are global and point at the local catcher. Being declared after it, the
        // guard runs before the catcher is destroyed, also when a failed check returns early.
        const auto unsetHandlers = qScopeGuard([] {
            for (const char *scheme : {"http", "https", "file"})
                QDesktopServices::unsetUrlHandler(scheme);
        });

        Window window;
        QVERIFY(WaitFor([&] { return window.ShowsPage(); }));
        // Kept in alphabetical order because the reports, which may arrive in any order, are
        // sorted before the comparison.
        const QStringList expected{"camera-denied",     "clipboard-denied", "file-blocked",
                                   "file-read-blocked", "location-denied",  "notification-denied",
                                   "window-refused"};
        QVERIFY(WaitFor([&] { return server.Requests("/report/") >= expected.size(); }));
        QStringList reports;
        for (const std::string &target : server.Log()) {
            // Targets that begin with the prefix lose its 8 characters: "/report/file-blocked"
            // becomes "file-blocked".
            if (target.rfind("/report/", 0) == 0)
                reports.append(QString::fromStdString(target.substr(8)));
        }
        reports.sort();
        QCOMPARE(reports, expected);
        QCOMPARE(server.Requests("/popup"), 0);

        // Links the user follows open in the system's browser, not here.
        QWidget *page = window.browser->View()->focusProxy();
        QVERIFY(page);
        // The links fill y 0 to 119 and 120 to 239, so 60 and 180 hit their middles. Waiting for
        // the first address before the second click fixes the order in the list.
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(40, 60));
        QVERIFY(WaitFor([&] { return browser.Urls.size() == 1; }));
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(40, 180));
        QVERIFY(WaitFor([&] { return browser.Urls.size() == 2; }));
        const QString origin = "http://" + QString::fromStdString(server.Authority());
        QCOMPARE(browser.Urls,
                 QList<QUrl>({QUrl(origin + "/clicked"), QUrl(origin + "/elsewhere")}));
        QVERIFY(window.ShowsPage());
        QCOMPARE(server.Requests("/clicked") + server.Requests("/elsewhere"), 0);

        // Nothing was kept or saved in the home: no cache, cookies, storage or
        // download.
        QStringList files;
        // Hidden entries have to be included, since the settings lie under .config and a cache
        // would probably start with a dot too.
        QDirIterator found(m_home.Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (found.hasNext())
            files.append(QDir(m_home.Path()).relativeFilePath(found.next()));
        files.sort();
        // The settings file is there because UseServer wrote it, and the picture because this test
        // saved it.
        QCOMPARE(files,
                 QStringList({".config/Brimlow/" + QCoreApplication::applicationName() + ".conf",
                              "secret.png"}));
    }

    // A check still connecting when the window closes neither holds the close
    // up nor writes into the freed panel.
    void closeWhileChecking()
    {
        HungPort hung;
        QVERIFY(hung.IsHanging());
        UseServer("127.0.0.1:" + std::to_string(hung.Port()));
        std::shared_ptr<const AdCheckState> checks;
        {
            Window window;
            // The copy keeps the state alive beyond the block, at whose end the window is closed
            // and destroyed with a connection still waiting.
            checks = window.checks;
            QVERIFY(WaitFor([&] { return hung.Waiting() >= 1; }));
        }
        // A check still running and none finished shows that closing did not wait for the
        // connection to end.
        QVERIFY(checks->Running >= 1);
        QCOMPARE(checks->Finished.load(), 0);
        hung.Release();
        // Finished is read once Running is 0, so a check has to count itself as finished before it
        // leaves Running. The refusal that ends it must not count as reachable.
        QVERIFY(WaitFor([&] { return checks->Running == 0; }));
        QVERIFY(checks->Finished >= 1);
        QCOMPARE(checks->Reachable.load(), 0);
    }
};

TARNWICK_UI_TEST_MAIN(TestAdPanel)
#include "test_adpanel.moc"
