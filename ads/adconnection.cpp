/*
 * Tests whether a server answers by opening a TCP connection and closing it with nothing sent.
 * StartAdCheck counts the check as running and starts a thread, which calls ConnectsWithin with
 * the fixed timeout and writes the outcome into the shared state. ConnectsWithin resolves the name
 * and tries its addresses in turn on non-blocking sockets until one connects, with a single
 * deadline for them together.
 */
#include "adconnection.h"

#include <system_error>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Zero once the deadline has passed, because poll takes a negative timeout as waiting forever.
    return left.count() > 0 ? int(left.count()) : 0;
}

#ifdef _WIN32

bool TryConnect(const addrinfo &address, Clock::time_point deadline)
{
    SOCKET s = ::socket(address.ai_family, address.ai_socktype, address.ai_protocol);
    if (s == INVALID_SOCKET)
        return false;
    u_long nonBlocking = 1;
    bool connected = false;
    if (::ioctlsocket(s, FIONBIO, &nonBlocking) == 0) {
        if (::connect(s, address.ai_addr, int(address.ai_addrlen)) == 0) {
            connected = true;
        } else if (::WSAGetLastError() == WSAEWOULDBLOCK) {
            // select, not WSAPoll: older WSAPoll misses refused connections.
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(s, &writable);
            FD_SET(s, &failed);
            const int ms = MillisecondsLeft(deadline);
            // Split into seconds and microseconds: 1500 ms becomes 1 and 500000.
            timeval wait{ms / 1000, (ms % 1000) * 1000};
            connected = ::select(0, nullptr, &writable, &failed, &wait) > 0 &&
                        FD_ISSET(s, &writable) && !FD_ISSET(s, &failed);
        }
    }
    ::closesocket(s);
    return connected;
}

#else

bool TryConnect(const addrinfo &address, Clock::time_point deadline)
{
    const int s = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                           address.ai_protocol);
    if (s < 0)
        return false;
    bool connected = false;
    if (::connect(s, address.ai_addr, address.ai_addrlen) == 0) {
        connected = true;
    } else if (errno == EINPROGRESS) {
        pollfd ready{s, POLLOUT, 0};
        int polled;
        // A signal can cut the wait short; each retry waits only for the time still left.
        do
            polled = ::poll(&ready, 1, MillisecondsLeft(deadline));
        while (polled < 0 && errno == EINTR);
        // Being ready only says that the attempt has ended. SO_ERROR tells how, so a refused
        // connection is not taken for an accepted one.
        int error = 0;
        socklen_t length = sizeof error;
        connected =
            polled > 0 && ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    ::close(s);
    return connected;
}

#endif

} // namespace

bool ConnectsWithin(const std::string &host, uint16_t port, std::chrono::milliseconds timeout)
{
#ifdef _WIN32
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return false;
#endif
    // Set before the name lookup, which it cannot interrupt: after a lookup of 4 s, a 10 s timeout
    // leaves 6 s for the addresses together, while a lookup slower than the timeout makes the call
    // overrun it.
    const Clock::time_point deadline = Clock::now() + timeout;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    bool connected = false;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) == 0) {
        for (const addrinfo *address = found; address && !connected; address = address->ai_next)
            connected = TryConnect(*address, deadline);
        ::freeaddrinfo(found);
    }
#ifdef _WIN32
    ::WSACleanup();
#endif
    return connected;
}

void CheckAdConnection(std::shared_ptr<AdCheckState> state, std::string host, uint16_t port)
{
    const bool reachable = ConnectsWithin(host, port, kAdCheckTimeout);
    // Stored before the counters move, so whoever sees Finished rise reads a result at least as
    // new as this check's.
    state->Reachable.store(reachable ? 1 : 0);
    ++state->Finished;
    --state->Running;
}

std::thread StartAdCheck(const std::shared_ptr<AdCheckState> &state, const std::string &host,
                         uint16_t port)
{
    // Counted before the thread exists, since a quick check could otherwise bring Running to -1.
    // If no thread can be made, the handler takes the count back.
    ++state->Running;
    try {
        return std::thread(CheckAdConnection, state, host, port);
    } catch (const std::system_error &) {
        --state->Running;
        return {};
    }
}
