// Makes the README's picture of the window: three books listed, one of them
// converted. Run by scripts/screenshot.sh.
//   ui_screenshot OUTPUT.png
#include "cmylistctrl.h"
#include "controlids.h"
#include "cquilloraapp.h"
#include "cquilloradlg.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 64;
    const QString output = QString::fromLocal8Bit(argv[1]);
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
    int result = 1;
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
        list->SetCheck(0, true);
        dialog.findChild<QPushButton *>(ControlName::ConvertSelected)->click();
        while (dialog.IsRunActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        list->setCurrentItem(list->topLevelItem(0));
        if (list->GetItemText(0, 3) == "Finished" && dialog.grab().save(output, "PNG"))
            result = 0;
        dialog.close();
    }
    QDir(home).removeRecursively();
    return result;
}
