/*
 * Accepts and counts connections on a background thread that the constructor starts once the
 * socket listens, and the destructor stops. If the port cannot be had, there is no thread and the
 * count stays 0, so check Listening() first.
 */
#include "loopbacklistener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackListener::LoopbackListener(int port)
{
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_socket, 16) != 0) {
        ::close(m_socket);
        m_socket = -1;
        return;
    }
    m_thread = std::thread([this] {
        while (!m_stop) {
            pollfd ready{m_socket, POLLIN, 0};
            // The timeout bounds how long the destructor waits for m_stop to be noticed.
            if (::poll(&ready, 1, 50) > 0) {
                const int client = ::accept(m_socket, nullptr, nullptr);
                if (client >= 0) {
                    // Counted before the close, so a peer that sees the close is already in the
                    // count.
                    ++m_connections;
                    ::close(client);
                }
            }
        }
    });
}

LoopbackListener::~LoopbackListener()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_socket >= 0)
        ::close(m_socket);
}
