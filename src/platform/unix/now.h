#pragma once

// The wait's clock: the monotonic one, as std::chrono::steady_clock reads it
// on Linux, through the C library's clock_gettime, which a signal handler
// may call too.

#include <chrono>
#include <ctime>

namespace platform {

inline std::chrono::steady_clock::time_point now()
{
    timespec time{};
    ::clock_gettime(CLOCK_MONOTONIC, &time);
    return std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

} // namespace platform
