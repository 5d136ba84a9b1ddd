/*
 * Gives the advertisement tests a way to wait and two kinds of dead loopback port. BindLoopback
 * lets the kernel choose a free port; ClosedPort stops there, while HungPort goes on to listen and
 * fills its own queue. A test polls Waiting() through WaitFor to learn that a connection attempt
 * is under way, then calls Release() to let it end.
 */
#include "adtestsupport.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <arpa/inet.h>
#include <initializer_list>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A socket bound to a fresh loopback port; returns the port, 0 on failure.
uint16_t BindLoopback(int &socket)
{
    socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

} // namespace

bool WaitFor(const std::function<bool()> &condition, int limitMs)
{
    if (condition())
        return true;
    const QDeadlineTimer deadline(limitMs);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition() || deadline.hasExpired())
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    return condition();
}

// m_socket is declared before m_port, so its -1 is already in place when BindLoopback stores the
// descriptor there; the other order would overwrite it.
ClosedPort::ClosedPort() : m_port(BindLoopback(m_socket)) {}

ClosedPort::~ClosedPort()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

HungPort::HungPort()
{
    m_port = BindLoopback(m_listener);
    if (!m_port || ::listen(m_listener, 0) != 0)
        return;
    m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_port);
    if (::connect(m_filler, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(m_filler);
        m_filler = -1;
    }
}

int HungPort::Waiting() const
{
    // Sockets in SYN_SENT (state 02) towards 127.0.0.1:port.
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    // The table prints the address as a little-endian word and the port as four upper-case hex
    // digits: port 8080 is looked for as "0100007F:1F90".
    const QByteArray remote =
        QByteArray("0100007F:") + QByteArray::number(m_port, 16).toUpper().rightJustified(4, '0');
    int waiting = 0;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        waiting += fields.size() > 3 && fields[2] == remote && fields[3] == "02";
    }
    return waiting;
}

void HungPort::Release()
{
    // The -1 makes a second call harmless, as when the destructor follows a test's own Release().
    for (int *socket : {&m_filler, &m_listener}) {
        if (*socket >= 0)
            ::close(*socket);
        *socket = -1;
    }
}
