/*
 * Times a call on the steady clock, sorts the figures and returns the one at size / 2: the upper
 * middle for even counts, so runs must be at least 1.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

// Median wall time of `runs` calls, in milliseconds.
inline double MedianMs(int runs, const std::function<void()> &call)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        call();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
