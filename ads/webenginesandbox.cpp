/*
 * Gathers the facts that decide whether the web engine's sandbox can work, and judges them. With
 * the sandbox switched off the engine may start; otherwise it needs a process that is not root and
 * can make user namespaces. Outside Linux the last two facts keep their defaults, so the answer is
 * yes.
 */
#include "webenginesandbox.h"

#include <QCoreApplication>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_LINUX
// The web engine's own test: a child that tries to enter a new user namespace.
bool CanMakeUserNamespace()
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    // The attempt is made in a child so that this process keeps its own namespace; _exit skips the
    // exit handlers inherited from the parent.
    if (child == 0)
        ::_exit(::unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

} // namespace

bool WebEngineCanStart(const SandboxFacts &facts)
{
    if (facts.SandboxSwitchedOff)
        return true;
    return !facts.Root && facts.UserNamespaces;
}

bool SandboxSwitchedOff(bool disableSandboxSet, const QByteArray &chromiumFlags,
                        const QStringList &arguments)
{
    if (disableSandboxSet)
        return true;
    const QByteArray noSandbox = "--no-sandbox";
    // Whole words are compared after runs of white space shrink to one space, so a longer flag
    // that merely begins with --no-sandbox does not count.
    if (chromiumFlags.simplified().split(' ').contains(noSandbox))
        return true;
    const qsizetype engineArguments = arguments.indexOf(QStringLiteral("--webEngineArgs"));
    return engineArguments >= 0 &&
           arguments.indexOf(QString::fromLatin1(noSandbox), engineArguments + 1) >= 0;
}

SandboxFacts CurrentSandboxFacts()
{
    SandboxFacts facts;
    facts.SandboxSwitchedOff =
        SandboxSwitchedOff(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"),
                           qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QCoreApplication::arguments());
#ifdef Q_OS_LINUX
    facts.Root = ::getuid() == 0;
    // No fork where its answer could not change the verdict; UserNamespaces then keeps its default
    // of true.
    if (!facts.SandboxSwitchedOff && !facts.Root) {
        static const bool userNamespaces = CanMakeUserNamespace();
        facts.UserNamespaces = userNamespaces;
    }
#endif
    return facts;
}
