#include "cquilloraapp.h"

#include "cquilloradlg.h"
#include "platform.h"
#include "quitsignals.h"
#include "runclaim.h"

int &CQuilloraApp::BeforeStart(int &argc)
{
    // The web engine, loaded later with the advertisement page, draws through
    // contexts shared with the application's: it must be said before start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return argc;
}

CQuilloraApp::CQuilloraApp(int &argc, char **argv) : QApplication(BeforeStart(argc), argv)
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
    // What runs of earlier, ended programs left behind goes first.
    RemoveDeadRuns();
    CQuilloraDlg dialog;
    connect(&dialog, &QDialog::finished, this, &QCoreApplication::quit, Qt::QueuedConnection);
    // Asked to end from outside: as a close, asking nothing, ending the tool.
    QuitSignals quitSignals;
    connect(&quitSignals, &QuitSignals::quitRequested, &dialog, &CQuilloraDlg::QuitNow);
    dialog.show();
    exec();
    return 0;
}
