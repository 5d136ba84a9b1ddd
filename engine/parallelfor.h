#pragma once

#include <cstddef>
#include <functional>

// Calls work(0) .. work(count - 1), each exactly once, spread over the
// machine's cores; the calling thread takes its share. Returns when every
// call has returned. The calls run in no set order, so work must not depend
// on one.
void ParallelFor(size_t count, const std::function<void(size_t)> &work);
