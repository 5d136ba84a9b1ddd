// The panel's parts on their own: the server's address, the question whether
// the web engine can start, and the connectivity check with its shared state.
#include "adaddress.h"
#include "adconnection.h"
#include "adtestsupport.h"
#include "httptestserver.h"
#include "uitestsupport.h"
#include "webenginesandbox.h"

#include <QSettings>
#include <QTest>

class TestAdParts : public QObject
{
    Q_OBJECT

public:
    explicit TestAdParts(UiTestHome &) {}

private slots:
    void address_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("url");
        const QString path = "/ads/tarnwick/ads.php";
        QTest::newRow("host") << "ads.example.org"
                              << "ads.example.org" << 80 << "http://ads.example.org" + path;
        // The spaces around the setting are dropped, and the port shows in the address because it
        // is not 80.
        QTest::newRow("host and port") << " 127.0.0.1:8080 "
                                       << "127.0.0.1" << 8080 << "http://127.0.0.1:8080" + path;
        // The brackets belong to the written form: Host is bare, as a connection needs it, and
        // Url() puts them back.
        QTest::newRow("IPv6 and port") << "[::1]:9000"
                                       << "::1" << 9000 << "http://[::1]:9000" + path;
        QTest::newRow("international name")
            << "bücher.example"
            << "xn--bcher-kva.example" << 80 << "http://xn--bcher-kva.example" + path;
        // Rejected as a whole rather than repaired: user names, paths, queries, fragments, spaces,
        // and ports that are 0, above 65535 or not numbers. For these rows address() compares just
        // the empty host and IsValid(), so their port and url columns play no part.
        for (const char *bad : {"", "user@ads.example.org", "ads.example.org/other",
                                "ads.example.org?x=1", "ads.example.org#top", "ads.example.org:0",
                                "ads.example.org:70000", "ads.example.org:http", "two words"})
            QTest::newRow(bad) << bad << "" << 80 << "";
    }
    void address()
    {
        QFETCH(QString, setting);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, url);
        const AdAddress address = AdAddress::Parse(setting);
        QCOMPARE(address.Host, host);
        QCOMPARE(address.IsValid(), !host.isEmpty());
        if (address.IsValid()) {
            QCOMPARE(int(address.Port), port);
            QCOMPARE(address.Url().toString(), url);
        }
    }

    void addressFromSettings()
    {
        QSettings settings;
        settings.remove("AdServer");
        // A missing key falls back to the built-in host, while the empty value below does not; the
        // two must not be treated alike.
        QCOMPARE(AdAddress::FromSettings().Host, QString(TARNWICK_AD_HOST_FOR_TESTS));
        // Empty: no server at all.
        settings.setValue("AdServer", "");
        QVERIFY(!AdAddress::FromSettings().IsValid());
        settings.setValue("AdServer", "127.0.0.1:4321");
        QCOMPARE(AdAddress::FromSettings().Url().toString(),
                 QString("http://127.0.0.1:4321/ads/tarnwick/ads.php"));
        settings.remove("AdServer");
    }

    void sandbox_data()
    {
        QTest::addColumn<bool>("switchedOff");
        QTest::addColumn<bool>("root");
        QTest::addColumn<bool>("userNamespaces");
        QTest::addColumn<bool>("canStart");
        // With the sandbox on, the engine needs both a user other than root and user namespaces.
        // Switching the sandbox off lifts both conditions, as the last two rows show.
        QTest::newRow("user with namespaces") << false << false << true << true;
        QTest::newRow("user without namespaces") << false << false << false << false;
        QTest::newRow("root") << false << true << true << false;
        QTest::newRow("root, sandbox off") << true << true << true << true;
        QTest::newRow("no namespaces, sandbox off") << true << false << false << true;
    }
    void sandbox()
    {
        QFETCH(bool, switchedOff);
        QFETCH(bool, root);
        QFETCH(bool, userNamespaces);
        QFETCH(bool, canStart);
        QCOMPARE(WebEngineCanStart({switchedOff, root, userNamespaces}), canStart);
    }

    void sandboxSwitch_data()
    {
        QTest::addColumn<bool>("disableSet");
        QTest::addColumn<QByteArray>("flags");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("off");
        const QStringList program{"Tarnwick"};
        QTest::newRow("nothing") << false << QByteArray() << program << false;
        QTest::newRow("variable") << true << QByteArray() << program << true;
        // The doubled space checks that an empty piece between flags does no harm. The flag has to
        // match as a whole word, so "--no-sandboxes" in the next row leaves the sandbox on.
        QTest::newRow("flag") << false << QByteArray("--disable-gpu  --no-sandbox") << program
                              << true;
        QTest::newRow("other flag") << false << QByteArray("--no-sandboxes") << program << false;
        // An argument counts for the engine when it follows --webEngineArgs; the same word without
        // that marker, as in the next row, is the program's own and changes nothing.
        QTest::newRow("engine argument")
            << false << QByteArray() << QStringList{"Tarnwick", "--webEngineArgs", "--no-sandbox"}
            << true;
        QTest::newRow("program argument")
            << false << QByteArray() << QStringList{"Tarnwick", "--no-sandbox"} << false;
    }
    void sandboxSwitch()
    {
        QFETCH(bool, disableSet);
        QFETCH(QByteArray, flags);
        QFETCH(QStringList, arguments);
        QFETCH(bool, off);
        QCOMPARE(SandboxSwitchedOff(disableSet, flags, arguments), off);
    }

    void connection()
    {
        HttpTestServer server;
        ClosedPort closed;
        QVERIFY(server.Listening() && closed.Port());
        const std::chrono::seconds timeout(5);
        QVERIFY(ConnectsWithin("127.0.0.1", server.Port(), timeout));
        // The connection can be made before the server has counted it, so the count is waited for.
        QVERIFY(WaitFor([&] { return server.BareConnections() == 1; }));
        QVERIFY(!ConnectsWithin("127.0.0.1", closed.Port(), timeout));
        // Names under .invalid are reserved and never resolve. The live server's port is used on
        // purpose: a wrong fall back to the loopback address would connect, and show as a second
        // bare connection below.
        QVERIFY(!ConnectsWithin("no-such-host.invalid", server.Port(), timeout));
        QCOMPARE(server.BareConnections(), 1);
    }

    // A check that ends after its starter has let go still has its state.
    void checkOutlivesStarter()
    {
        HungPort hung;
        QVERIFY(hung.IsHanging());
        auto state = std::make_shared<AdCheckState>();
        state->Reachable = 1;
        // A weak pointer watches the state without keeping it alive, so it expires when the last
        // real owner lets go.
        const std::weak_ptr<AdCheckState> watch = state;
        std::thread check = StartAdCheck(state, "127.0.0.1", hung.Port());
        QVERIFY(check.joinable());
        // The attempt has to be hanging before the starter lets go, otherwise the test would not
        // cover a check in progress.
        QVERIFY(WaitFor([&] { return hung.Waiting() == 1; }));
        QCOMPARE(state->Running.load(), 1);
        // Destroying a joinable std::thread ends the program, so it is detached. After the reset
        // the check holds the last reference.
        check.detach();
        state.reset();
        QVERIFY(!watch.expired());
        // Released only after the state was seen alive, since the refused check may end at once
        // and free it.
        hung.Release();
        QVERIFY(WaitFor([&] { return watch.expired(); }));
    }
};

TARNWICK_UI_TEST_MAIN(TestAdParts)
#include "test_adparts.moc"
