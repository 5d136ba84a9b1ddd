#pragma once

#include <atomic>
#include <thread>

// Listens on 127.0.0.1:port and counts the connections that arrive, to prove
// that nothing reached out while it listened. Each one is closed at once, so
// a renderer that does connect fails fast instead of waiting for an answer.
// The socket is not inherited by the programs under test.
class LoopbackListener
{
public:
    explicit LoopbackListener(int port);
    ~LoopbackListener();

    bool Listening() const { return m_socket >= 0; }
    int Connections() const { return m_connections; }

private:
    int m_socket = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};
