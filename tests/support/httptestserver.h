#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP server on 127.0.0.1 (a port of its own), on a thread of its
// own: answers each request from its table of routes and closes the
// connection. It keeps, in order, what each connection did: the request's
// target, or "" for a connection that sent nothing (a connectivity check).
class HttpTestServer
{
public:
    struct Response
    {
        int Status = 200;
        std::string ContentType = "text/html; charset=utf-8";
        std::string Body;
        std::string ExtraHeaders; // whole lines, each ending in \r\n
    };

    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer &) = delete;
    HttpTestServer &operator=(const HttpTestServer &) = delete;

    bool Listening() const { return m_socket >= 0; }
    uint16_t Port() const { return m_port; }
    // "127.0.0.1:port", as the AdServer setting takes it.
    std::string Authority() const;

    // What a path (the target without its query) answers; 404 otherwise.
    void Route(const std::string &path, const Response &response);

    std::vector<std::string> Log() const;
    // Requests whose target starts with prefix.
    int Requests(const std::string &prefix) const;
    // Connections that closed without a request.
    int BareConnections() const;

private:
    struct Client
    {
        int Socket;
        std::string Received;
    };

    void Serve();
    // True when the client is done with (answered or gone).
    bool Read(Client &client);
    void Answer(const Client &client, const std::string &target);

    int m_socket = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::map<std::string, Response> m_routes;
    std::vector<std::string> m_log;
    std::thread m_thread;
};
