#pragma once

// Waiting on a descriptor, for the reads and the writes of the platform layer.

#include <cerrno>

#include <poll.h>

namespace platform {

// Waits up to timeout milliseconds (-1: however long it takes) until fd is
// ready for events (POLLIN, POLLOUT), or has come to its end or to an error,
// which the read or write that follows then reports. A signal that
// interrupts the wait starts it again.
inline bool ready(int fd, short events, int timeout)
{
    pollfd waiting{fd, events, 0};
    int polled = 0;
    do {
        polled = ::poll(&waiting, 1, timeout);
    } while (polled < 0 && errno == EINTR);
    return polled > 0;
}

} // namespace platform
