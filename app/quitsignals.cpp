/*
 * A signal's number goes from the handler through a pipe to the event loop, where the notifier's
 * lambda emits quitRequested.
 */
#include "quitsignals.h"

#include <QSocketNotifier>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
int g_pipe[2] = {-1, -1};

extern "C" void OnQuitSignal(int signal)
{
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
}
#endif

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
#ifndef _WIN32
    // The pipe outlives the object and is reused by a later one. O_NONBLOCK ends the draining loop
    // below and keeps a full pipe from blocking the handler.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        ssize_t got = 0;
        int signal = 0;
        // Signals waiting together make one request, under the first: SIGINT (2), then SIGTERM
        // (15), emits 2.
        while ((got = ::read(g_pipe[0], bytes, sizeof bytes)) > 0)
            signal = signal ? signal : bytes[0];
        emit quitRequested(signal);
    });
    struct sigaction action = {};
    action.sa_handler = &OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
#endif
}

QuitSignals::~QuitSignals()
{
#ifndef _WIN32
    // From here on these signals end the process at once.
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
#endif
}
