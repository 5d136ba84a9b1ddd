// Makes the README's pictures of the window, offscreen: three books listed
// and converted with the real tools, one picture taken while the second book
// converts (progress bar and Stop showing) and one after the run. Run by
// scripts/screenshot.sh.
//   ui_screenshot IDLE.png CONVERTING.png
#include "cmylistctrl.h"
#include "controlids.h"
#include "cquilloraapp.h"
#include "cquilloradlg.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 64;
    const QString idle = QString::fromLocal8Bit(argv[1]);
    const QString converting = QString::fromLocal8Bit(argv[2]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString home = QDir::tempPath() + "/tarnwick-screenshot";
    QDir(home).removeRecursively();
    QDir().mkpath(home + "/Books");
    QDir().mkpath(home + "/PDF");
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8());

    CQuilloraApp app(argc, argv);
    QStringList books;
    for (const char *name : {"sample.azw", "oldformat.azw", "hybrid.azw"}) {
        books.append(home + "/Books/" + name);
        QFile::copy(QStringLiteral(TEST_DATA_DIR "/") + name, books.last());
    }
    bool idleSaved = false;
    bool convertingSaved = false;
    {
        CQuilloraDlg dialog;
        dialog.ShowMessage = [](const QString &text, QMessageBox::StandardButtons) {
            qWarning("message: %s", qPrintable(text));
            return QMessageBox::Ok;
        };
        dialog.PickSourceFiles = [&] { return books; };
        dialog.show();
        dialog.findChild<QPushButton *>(ControlName::AddFiles)->click();
        dialog.findChild<QLineEdit *>(ControlName::OutputFolder)->setText(home + "/PDF");
        auto *list = dialog.findChild<CMyListCtrl *>(ControlName::FileList);
        auto *bar = dialog.findChild<QProgressBar *>(ControlName::Progress);
        // The second book well under way.
        QObject::connect(bar, &QProgressBar::valueChanged, &dialog, [&](int value) {
            if (!convertingSaved && value > 40 && list->GetItemText(1, 3) == "Converting...")
                convertingSaved = dialog.grab().save(converting, "PNG");
        });
        dialog.findChild<QPushButton *>(ControlName::ConvertAll)->click();
        while (dialog.IsRunActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        list->SetCheck(0, true);
        list->setCurrentItem(list->topLevelItem(0));
        if (list->GetItemText(2, 3) == "Finished")
            idleSaved = dialog.grab().save(idle, "PNG");
        dialog.close();
    }
    QDir(home).removeRecursively();
    return idleSaved && convertingSaved ? 0 : 1;
}
