/*
 * Answers HTTP requests from one background thread, which polls the listening socket and the open
 * clients together. Serve hands each client with news to Read, which gathers bytes until the
 * headers end and then has Answer log the target and reply. The routes and the log are shared with
 * the test's own thread, so both are touched only under m_lock. Routes may be added while the
 * server runs.
 */
#include "httptestserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char *Reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

void SendAll(int socket, const std::string &data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a write to a client that has gone into an error; without it SIGPIPE
        // would end the whole test program.
        const ssize_t n = ::send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

} // namespace

HttpTestServer::HttpTestServer()
{
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still 0 here, so the system picks a free one, and getsockname reads back which.
    if (::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_socket, 64) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(m_socket);
        m_socket = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

HttpTestServer::~HttpTestServer()
{
    // Serve sees the flag within one poll timeout. The join comes before the close, so the thread
    // never polls a closed descriptor.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_socket >= 0)
        ::close(m_socket);
}

std::string HttpTestServer::Authority() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

void HttpTestServer::Route(const std::string &path, const Response &response)
{
    const std::lock_guard guard(m_lock);
    m_routes[path] = response;
}

std::vector<std::string> HttpTestServer::Log() const
{
    const std::lock_guard guard(m_lock);
    return m_log;
}

int HttpTestServer::Requests(const std::string &prefix) const
{
    int count = 0;
    // An empty prefix counts every real request, but still not the bare connections, which are
    // logged as "".
    for (const std::string &target : Log())
        count += !target.empty() && target.rfind(prefix, 0) == 0;
    return count;
}

int HttpTestServer::BareConnections() const
{
    int count = 0;
    for (const std::string &target : Log())
        count += target.empty();
    return count;
}

void HttpTestServer::Serve()
{
    std::vector<Client> clients;
    while (!m_stop) {
        // Entry 0 is the listener, so clients[i] is found at ready[i + 1].
        std::vector<pollfd> ready{{m_socket, POLLIN, 0}};
        for (const Client &client : clients)
            ready.push_back({client.Socket, POLLIN, 0});
        if (::poll(ready.data(), ready.size(), 20) <= 0)
            continue;
        // Backwards, so that an erase shifts only clients already handled and the indices still
        // match ready. New clients are accepted after this loop because they have no entry in
        // ready yet.
        for (size_t i = clients.size(); i-- > 0;) {
            if (ready[i + 1].revents && Read(clients[i])) {
                ::close(clients[i].Socket);
                clients.erase(clients.begin() + long(i));
            }
        }
        if (ready[0].revents & POLLIN) {
            const int client = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
                clients.push_back({client, {}});
        }
    }
    for (const Client &client : clients)
        ::close(client.Socket);
}

bool HttpTestServer::Read(Client &client)
{
    char buffer[4096];
    const ssize_t n = ::recv(client.Socket, buffer, sizeof buffer, 0);
    if (n <= 0) {
        // A client that leaves halfway through its headers is not logged at all.
        if (client.Received.empty()) {
            const std::lock_guard guard(m_lock);
            m_log.emplace_back();
        }
        return true;
    }
    client.Received.append(buffer, size_t(n));
    if (client.Received.find("\r\n\r\n") == std::string::npos)
        return false;
    // "GET /target HTTP/1.1"
    const size_t start = client.Received.find(' ') + 1;
    // For "GET /a?x=1 HTTP/1.1" start is 4 and end is 10, which gives "/a?x=1".
    const size_t end = client.Received.find(' ', start);
    Answer(client, client.Received.substr(start, end - start));
    return true;
}

void HttpTestServer::Answer(const Client &client, const std::string &target)
{
    Response response;
    {
        const std::lock_guard guard(m_lock);
        // Logged before the reply goes out, so a test that has its answer also finds the request
        // in Log().
        m_log.push_back(target);
        const auto route = m_routes.find(target.substr(0, target.find('?')));
        // Copied, so that the lock is free again during the send.
        response = route != m_routes.end() ? route->second : Response{404, "text/plain", "", ""};
    }
    SendAll(client.Socket, "HTTP/1.1 " + std::to_string(response.Status) + " " +
                               Reason(response.Status) +
                               "\r\nContent-Type: " + response.ContentType +
                               "\r\nContent-Length: " + std::to_string(response.Body.size()) +
                               "\r\nCache-Control: no-store\r\nConnection: close\r\n" +
                               response.ExtraHeaders + "\r\n" + response.Body);
}
