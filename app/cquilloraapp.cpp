#include "cquilloraapp.h"

#include "cquilloradlg.h"
#include "platform.h"

CQuilloraApp::CQuilloraApp(int &argc, char **argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Brimlow"));
    // The window may hide while a stopped run finishes; only its end ends
    // the program, not the last visible window going.
    setQuitOnLastWindowClosed(false);
    // A windowed program has no console for the tools' chatter.
    platform::SetStdoutEcho(false);
}

int CQuilloraApp::InitInstance()
{
    CQuilloraDlg dialog;
    connect(&dialog, &QDialog::finished, this, &QCoreApplication::quit, Qt::QueuedConnection);
    dialog.show();
    exec();
    return 0;
}
