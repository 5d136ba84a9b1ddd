#include "cquilloraapp.h"

#include "cquilloradlg.h"
#include "platform.h"
#include "quitsignals.h"
#include "runclaim.h"
#include "runninginstance.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace {

// The books and folders named on the command line (a file manager's "open
// with"), as full paths, so that another process may take them.
QStringList SourceArguments()
{
    QStringList paths;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        const QString path = argument.startsWith(QStringLiteral("file://"))
                                 ? QUrl(argument).toLocalFile()
                                 : argument;
        if (!path.isEmpty())
            paths.append(QFileInfo(path).absoluteFilePath());
    }
    return paths;
}

} // namespace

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
#ifndef Q_OS_WIN
    // Qt takes the name from argv[0], which is the link's name when started through one.
    setApplicationName(QFileInfo(applicationFilePath()).fileName());
#endif
    // Ties the window to its menu entry and icon.
    setDesktopFileName(QStringLiteral(TARNWICK_APP_ID));
    // The window may hide while a stopped run finishes; only its end ends
    // the program, not the last visible window going.
    setQuitOnLastWindowClosed(false);
    // A windowed program has no console for the tools' chatter.
    platform::SetStdoutEcho(false);
    // Started from a terminal, it says nothing there in normal use. The engine's run lines
    // and the tools' output are for whoever asks (TARNWICK_DEBUG=1); on Windows they go to
    // the debugger, which nobody sees unasked. Warnings and errors still show.
#ifndef Q_OS_WIN
    if (qEnvironmentVariableIntValue("TARNWICK_DEBUG") == 0)
        platform::SetDebugSink([](std::string_view) {});
#endif
    // The web engine's description of itself at its start (QT_LOGGING_RULES may still ask
    // for it).
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

int CQuilloraApp::InitInstance()
{
    const QStringList paths = SourceArguments();
    RunningInstance instance;
    if (instance.HandOverOrListen(paths))
        return 0;
    if (instance.RunningButDeaf())
        std::fputs("Tarnwick: the Tarnwick that is running does not answer; this one opens "
                   "a window of its own.\n",
                   stderr);

    // What runs of earlier, ended programs left behind goes first.
    RemoveDeadRuns();
    CQuilloraDlg dialog;
    connect(&dialog, &QDialog::finished, this, &QCoreApplication::quit, Qt::QueuedConnection);
    // Asked to end from outside: as a close, asking nothing, ending the tool.
    QuitSignals quitSignals;
    connect(&quitSignals, &QuitSignals::quitRequested, &dialog, &CQuilloraDlg::QuitNow);
    // A later start's books come to this window, which comes to the front.
    connect(&instance, &RunningInstance::PathsArrived, &dialog, [&dialog](const QStringList &more) {
        if (dialog.isMinimized())
            dialog.showNormal();
        dialog.raise();
        dialog.activateWindow();
        dialog.AddSourcePaths(more);
    });
    dialog.show();
    if (!paths.isEmpty())
        QTimer::singleShot(0, &dialog, [&dialog, paths] { dialog.AddSourcePaths(paths); });
    exec();
    return 0;
}
