// Where no page can be shown the panel shows its picture, contacts nobody,
// and the window works as always: in a build without the web engine, and
// where the engine could not start (as root with its sandbox on, which the
// engine answers by ending the whole program).
#include "cadsdialog.h"
#include "cexplorer.h"
#include "httptestserver.h"
#include "uitestsupport.h"

#include <QLabel>
#include <QSettings>
#include <QTest>
#include <unistd.h>

class TestAdPictureOnly : public QObject
{
    Q_OBJECT

public:
    explicit TestAdPictureOnly(UiTestHome &) {}

private slots:
    void pictureOnly()
    {
#if TARNWICK_ADS
        if (::getuid() != 0)
            QSKIP("the web engine starts for this user; only root can be refused");
#endif
        QVERIFY(!CExplorer::CanShowPages());
        HttpTestServer server;
        server.Route("/ads/tarnwick/ads.php", {200, "text/html", "<p>advertisement</p>", ""});
        QSettings().setValue("AdServer", QString::fromStdString(server.Authority()));
        CAdsDialog::SetTimerIntervals(10, 50);

        CQuilloraDlg dialog;
        dialog.show();
        CAdsDialog *panel = dialog.AdPanel;
        const auto *picture = panel->findChild<QLabel *>(AdControlName::Picture);
        const auto *browser = panel->findChild<CExplorer *>(AdControlName::Browser);
        QVERIFY(!panel->IsChecking());
        QVERIFY(picture->isVisible() && !browser->isVisible());
        QCOMPARE(picture->size(), panel->contentsRect().size());
        QTest::qWait(300);
        QVERIFY(server.Log().empty());
        QVERIFY(!panel->IsPageShown() && !browser->View());

        dialog.resize(1000, 760);
        QCOMPARE(panel->height(), 760 - 97);
        dialog.close();
        QVERIFY(dialog.isHidden());
    }
};

TARNWICK_UI_TEST_MAIN(TestAdPictureOnly)
#include "test_adpictureonly.moc"
