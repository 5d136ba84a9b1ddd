// The window on a real display (Xvfb) while the advertisement page first
// loads: the window is made once and stays the same X window, and the file
// dialog opened before the load stays on top of it, its transient, and
// usable. Nothing is printed on the terminal meanwhile, not even by the web
// engine's processes. Run by adwindow.sh, which starts the display.
#include "adtestsupport.h"
#include "cadsdialog.h"
#include "cexplorer.h"
#include "cmylistctrl.h"
#include "httptestserver.h"
#include "uitestsupport.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <optional>
#include <unistd.h>

namespace {

// The X windows straight under the root, bottom first, as the server stacks them.
QList<WId> Stacking(Display *display)
{
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    QList<WId> order;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i)
            order.append(WId(children[i]));
        XFree(children);
    }
    return order;
}

WId TransientFor(Display *display, WId window)
{
    Window owner = 0;
    return XGetTransientForHint(display, Window(window), &owner) ? WId(owner) : 0;
}

// Every message through Qt's logging for a while, as a terminal would show it.
class CapturedMessages
{
public:
    CapturedMessages() { m_previous = qInstallMessageHandler(&Record); }
    ~CapturedMessages() { qInstallMessageHandler(m_previous); }
    static QStringList &Texts()
    {
        static QStringList texts;
        return texts;
    }

private:
    static void Record(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        Texts().append(QString::fromLatin1(context.category) + QStringLiteral(": ") + message);
    }
    QtMessageHandler m_previous = nullptr;
};

// Standard error into a file for a while, the web engine's processes' with it.
class CapturedStderr
{
public:
    CapturedStderr() : m_saved(::dup(STDERR_FILENO))
    {
        if (m_file.open())
            ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~CapturedStderr() { Release(); }
    QByteArray Release()
    {
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
        QFile file(m_file.fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryFile m_file;
    int m_saved;
};

} // namespace

class TestAdWindow : public QObject
{
    Q_OBJECT

public:
    explicit TestAdWindow(UiTestHome &home) : m_home(home) {}

private:
    UiTestHome &m_home;

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        CAdsDialog::SetTimerIntervals(10, 300);
    }

    void madeOnceWithADialogOpen()
    {
        auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY(x11 && x11->display());
        Display *display = x11->display();
        HttpTestServer server;
        server.Route("/ads/tarnwick/ads.php",
                     {200, "text/html", "<body style='background:#4a8'>advertisement</body>", ""});
        QSettings().setValue("AdServer", QString::fromStdString(server.Authority()));
        const QString book = CopyTo(Book("sample.azw"), m_home.Path() + "/books", "sample.azw");

        CapturedStderr terminal;
        std::optional<CapturedMessages> messages(std::in_place);
        CQuilloraDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const WId window = dialog.winId();

        // Inside the file dialog's own loop, opened before the page has come.
        struct Seen
        {
            bool pickerOpen = false;
            bool pageShown = false;
            WId windowAfter = 0;
            WId pickerOwner = 0;
            bool pickerOnTop = false;
            bool pickerModal = false;
        } seen;
        QTimer::singleShot(0, &dialog, [&] {
            QFileDialog *picker = nullptr;
            seen.pickerOpen = WaitFor([&] {
                picker = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                return picker && picker->windowHandle() && picker->windowHandle()->isExposed();
            });
            if (!seen.pickerOpen)
                return;
            seen.pageShown = WaitFor([&] { return dialog.AdPanel->IsPageShown(); });
            // A moment for anything the page's arrival set off.
            WaitFor([] { return false; }, 500);
            XSync(display, False);
            seen.windowAfter = dialog.winId();
            seen.pickerOwner = TransientFor(display, picker->winId());
            const QList<WId> stacking = Stacking(display);
            seen.pickerOnTop = stacking.indexOf(picker->winId()) > stacking.indexOf(window) &&
                               stacking.indexOf(window) >= 0;
            seen.pickerModal = QApplication::activeModalWidget() == picker;
            // Still taking keys: a book typed into it comes into the list.
            auto *name = picker->findChild<QLineEdit *>("fileNameEdit");
            if (name) {
                name->setText(book);
                QTest::keyClick(name, Qt::Key_Return);
            }
            if (picker->isVisible())
                picker->reject();
        });
        QTest::mouseClick(Child<QWidget>(dialog, ControlName::AddFiles), Qt::LeftButton);

        QVERIFY(seen.pickerOpen);
        QVERIFY(seen.pageShown);
        QCOMPARE(seen.windowAfter, window);
        QCOMPARE(seen.pickerOwner, window);
        QVERIFY(seen.pickerOnTop);
        QVERIFY(seen.pickerModal);
        QCOMPARE(ColumnTexts(dialog, 0), QStringList({"sample.azw"}));
        QCOMPARE(dialog.winId(), window);
        dialog.close();
        messages.reset();
        QCOMPARE(terminal.Release(), QByteArray());
        QCOMPARE(CapturedMessages::Texts(), QStringList());
    }
};

// As TARNWICK_UI_TEST_MAIN, on the display rather than offscreen.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    UiTestHome home;
    CQuilloraApp app(argc, argv);
    TestAdWindow test(home);
    return QTest::qExec(&test, argc, argv);
}
#include "test_adwindow.moc"
