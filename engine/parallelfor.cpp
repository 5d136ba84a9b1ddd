/*
 * Hands out indices from one shared atomic counter that the helper threads and the caller all draw
 * from, so a slow item holds up no other.
 */
#include "parallelfor.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

void ParallelFor(size_t count, const std::function<void(size_t)> &work)
{
    std::atomic<size_t> next{0};
    const auto drain = [&] {
        for (size_t i = next++; i < count; i = next++)
            work(i);
    };

    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // The caller is one of the workers: 8 cores and 3 items give 2 helpers.
    const size_t helpers = std::min(cores, count) - (count > 0 ? 1 : 0);
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (size_t i = 0; i < helpers; ++i) {
        // Without another thread the work is only slower, never undone.
        try {
            threads.emplace_back(drain);
        } catch (const std::system_error &) {
            break;
        }
    }
    drain();
    for (std::thread &thread : threads)
        thread.join();
}
