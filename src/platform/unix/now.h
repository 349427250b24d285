#pragma once

// The monotonic clock, as std::chrono::steady_clock reads it on Linux,
// through the C library's clock_gettime, which a signal handler may call
// too; and the wait's clock, which leaves out the time the program was
// stopped.

#include <chrono>
#include <csignal>
#include <ctime>

namespace platform {

inline std::chrono::steady_clock::time_point now()
{
    timespec time{};
    ::clock_gettime(CLOCK_MONOTONIC, &time);
    return std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

// How long, in milliseconds, the wait's stop handler has held the program
// stopped (SIGTSTP, SIGTTIN, SIGTTOU), in all: the handler adds to it.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the stop handler's way out
inline volatile std::sig_atomic_t stoppedms = 0;

// The wait's clock: the monotonic one less the time the program was
// stopped, so that its bounds count the time it runs, and a paste stopped
// halfway and continued is still taken.
inline std::chrono::steady_clock::time_point waitnow()
{
    return now() - std::chrono::milliseconds(stoppedms);
}

} // namespace platform
