#pragma once

#include <cstdint>
#include <functional>

// Runs the event loop until the condition holds or the limit passes. Unlike
// QTest::qWaitFor, which sleeps between rounds, it keeps the loop serving,
// as the program's own loop would: the web engine works through it.
bool WaitFor(const std::function<bool()> &condition, int limitMs = 30000);

// A loopback port that refuses every connection: bound, never listening.
class ClosedPort
{
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort &) = delete;
    ClosedPort &operator=(const ClosedPort &) = delete;
    uint16_t Port() const { return m_port; }

private:
    int m_socket = -1;
    uint16_t m_port = 0;
};

// A loopback port whose connections hang, like a host that does not answer:
// its one-place queue is taken by a connection that is never accepted, so
// further connection requests go unanswered until Release().
class HungPort
{
public:
    HungPort();
    ~HungPort() { Release(); }
    HungPort(const HungPort &) = delete;
    HungPort &operator=(const HungPort &) = delete;
    uint16_t Port() const { return m_port; }
    bool IsHanging() const { return m_filler >= 0; }
    // Connection attempts to the port left waiting for an answer now.
    int Waiting() const;
    // Closes the port: connection requests still waiting are refused.
    void Release();

private:
    int m_listener = -1;
    int m_filler = -1;
    uint16_t m_port = 0;
};
