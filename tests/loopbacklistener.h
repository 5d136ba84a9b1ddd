#pragma once

#include <atomic>
#include <thread>

// Listens on 127.0.0.1:port and counts the connections that arrive, to prove
// that nothing reached out while it listened.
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
