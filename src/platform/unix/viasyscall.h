#pragma once

// Two of the C library's calls made through syscall(2) instead, which the
// wait uses anyway, for rt_sigaction. Each function of the C library that
// the run calls brings the library's code around it into memory, 64 KiB at
// a time (the kernel maps the pages around one that faults), and getpgrp
// and clock_gettime lie apart from everything else the run calls: through
// syscall, they cost the program's peak memory nothing.

#include <chrono>
#include <ctime>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

// The process's group, as getpgrp gives it.
inline pid_t ownprocessgroup()
{
    return static_cast<pid_t>(::syscall(SYS_getpgid, 0));
}

// The monotonic clock, as std::chrono::steady_clock::now reads it (the
// C++ runtime's steady clock is CLOCK_MONOTONIC's time).
inline std::chrono::steady_clock::time_point now()
{
    timespec time{};
    ::syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &time);
    return std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

} // namespace platform
