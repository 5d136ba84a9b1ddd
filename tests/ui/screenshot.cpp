// Makes the README's pictures of the window, offscreen, with the real tools:
// four books listed and converted into a folder that holds two of their PDFs
// already (the question answered No to All) and one book that fails. Run by
// scripts/screenshot.sh; at 200 % (QT_SCALE_FACTOR=2) the names end in @2x.
//   ui_screenshot FOLDER [STOPS-FOLDER]
// FOLDER/screenshot.png             after the run: statuses, marks, the end-of-run line
// FOLDER/screenshot-converting.png  during it: Stop, the bar, the banner dimmed
// FOLDER/screenshot-question.png    the question about an existing PDF
// FOLDER/screenshot-focus.png       the focus ring on Add File(s), reached by Tab
// STOPS-FOLDER/NN-<control>.png     the window at every Tab stop
#include "cmylistctrl.h"
#include "controlids.h"
#include "cquilloraapp.h"
#include "cquilloradlg.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

QString g_suffix;

bool Save(const QImage &image, const QString &path)
{
    const bool saved = image.save(path + g_suffix + ".png", "PNG");
    if (!saved)
        qWarning("cannot write %s", qPrintable(path));
    return saved;
}

// The question as the user sees it: the message box over the middle of the window.
QImage QuestionOver(QWidget &window, const QString &text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tarnwick"), text, buttons, &window);
    box.show();
    QCoreApplication::processEvents();
    QImage shot = window.grab().toImage();
    const QImage question = box.grab().toImage();
    const QSizeF size = question.deviceIndependentSize();
    const QPointF at((window.width() - size.width()) / 2, (window.height() - size.height()) / 2);
    QPainter painter(&shot);
    painter.fillRect(QRectF(at + QPointF(3, 3), size), QColor(0, 0, 0, 60));
    painter.drawImage(at, question);
    painter.setPen(QColor(90, 110, 140));
    painter.drawRect(QRectF(at, size).adjusted(-0.5, -0.5, 0.5, 0.5));
    box.close();
    return shot;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3)
        return 64;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString stops = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString home = QDir::tempPath() + "/tarnwick-screenshot";
    QDir(home).removeRecursively();
    QDir().mkpath(home + "/Books");
    QDir().mkpath(home + "/PDF");
    if (!stops.isEmpty())
        QDir().mkpath(stops);
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8());
    // A page size of A4, whatever the machine's locale.
    qputenv("LC_ALL", "C.UTF-8");

    CQuilloraApp app(argc, argv);
    g_suffix = app.devicePixelRatio() > 1 ? QStringLiteral("@2x") : QString();
    QStringList books;
    for (const char *name : {"sample.azw", "oldformat.azw", "hybrid.azw", "encrypted.azw"}) {
        books.append(home + "/Books/" + name);
        QFile::copy(QStringLiteral(TEST_DATA_DIR "/") + name, books.last());
    }
    // Two PDFs from an earlier day.
    for (const char *name : {"oldformat.pdf", "hybrid.pdf"}) {
        QFile pdf(home + "/PDF/" + name);
        if (!pdf.open(QIODevice::WriteOnly) || pdf.write("%PDF-1.4\n") < 0)
            return 1;
    }

    bool saved = true;
    bool converting = false;
    bool asked = false;
    {
        CQuilloraDlg dialog;
        dialog.ShowMessage = [&](const QString &text, QMessageBox::StandardButtons buttons) {
            if (!(buttons & QMessageBox::NoToAll)) {
                qWarning("message: %s", qPrintable(text));
                return QMessageBox::Ok;
            }
            asked = true;
            saved =
                Save(QuestionOver(dialog, text, buttons), folder + "/screenshot-question") && saved;
            return QMessageBox::NoToAll;
        };
        dialog.PickSourceFiles = [&] { return books; };
        dialog.show();
        dialog.findChild<QPushButton *>(ControlName::AddFiles)->click();
        dialog.findChild<QLineEdit *>(ControlName::OutputFolder)->setText(home + "/PDF");
        auto *list = dialog.findChild<CMyListCtrl *>(ControlName::FileList);
        auto *bar = dialog.findChild<QProgressBar *>(ControlName::Progress);
        // The first book well under way.
        QObject::connect(bar, &QProgressBar::valueChanged, &dialog, [&](int value) {
            if (!converting && value >= 2 &&
                list->GetItemText(0, CQuilloraDlg::StatusColumn) == "Converting...") {
                converting = true;
                saved = Save(dialog.grab().toImage(), folder + "/screenshot-converting") && saved;
            }
        });
        dialog.findChild<QPushButton *>(ControlName::ConvertAll)->click();
        while (dialog.IsRunActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

        // Every Tab stop, from the first.
        dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialog))
            qWarning("the window did not become active");
        auto *first = dialog.findChild<QWidget *>(ControlName::AddFiles);
        QWidget *focus = dialog.findChild<QWidget *>(ControlName::WebLink);
        focus->setFocus(Qt::TabFocusReason);
        int firstSeen = 0;
        for (int stop = 0, presses = 0; stop < 20 && presses < 40; ++presses) {
            QTest::keyClick(focus, Qt::Key_Tab);
            if (!dialog.focusWidget() || dialog.focusWidget() == focus)
                continue;
            focus = dialog.focusWidget();
            // Round once, from the first stop to the link's link.
            if (focus == first && firstSeen++ > 0)
                break;
            if (firstSeen == 0)
                continue;
            QCoreApplication::processEvents();
            const QImage shot = dialog.grab().toImage();
            const QString name = QStringLiteral("%1-%2")
                                     .arg(stop++, 2, 10, QLatin1Char('0'))
                                     .arg(focus->objectName());
            if (!stops.isEmpty())
                saved = Save(shot, stops + u'/' + name) && saved;
            if (focus == first)
                saved = Save(shot, folder + "/screenshot-focus") && saved;
        }

        list->setFocus(Qt::MouseFocusReason);
        list->SetCheck(0, true);
        list->setCurrentItem(list->topLevelItem(0));
        if (list->GetItemText(0, CQuilloraDlg::StatusColumn) == "Finished" &&
            list->GetItemText(3, CQuilloraDlg::StatusColumn) == "Failed")
            saved = Save(dialog.grab().toImage(), folder + "/screenshot") && saved;
        else
            saved = false;
        dialog.close();
    }
    QDir(home).removeRecursively();
    return saved && converting && asked ? 0 : 1;
}
