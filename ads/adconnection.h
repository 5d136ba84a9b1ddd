#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

// What the panel shares with its connectivity checks. A check can outlive
// the panel (a resolver or a host that does not answer), so it writes here,
// never into the panel; the last owner frees it.
struct AdCheckState
{
    // 1 when the latest check to finish reached the server.
    std::atomic<int32_t> Reachable{0};
    // Checks started and not yet finished, and checks finished so far.
    std::atomic<int32_t> Running{0};
    std::atomic<int32_t> Finished{0};
};

// How long one check may try before it counts as unreachable.
inline constexpr std::chrono::seconds kAdCheckTimeout{10};

// One TCP connection attempt to host:port, closed at once; true when it was
// accepted within the timeout. Blocks.
bool ConnectsWithin(const std::string &host, uint16_t port, std::chrono::milliseconds timeout);

// The check thread's procedure: one attempt, its result into state.
void CheckAdConnection(std::shared_ptr<AdCheckState> state, std::string host, uint16_t port);

// Starts a check on a thread of its own; an empty thread when none could be
// started.
std::thread StartAdCheck(const std::shared_ptr<AdCheckState> &state, const std::string &host,
                         uint16_t port);
