#pragma once

// Waiting on a descriptor, for the reads and the writes of the platform
// layer, and the one loop that writes all of a text to a descriptor.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>

#include <poll.h>
#include <unistd.h>

#include "now.h"

namespace platform {

// Waits up to timeout milliseconds (-1: however long it takes) until fd is
// ready for events (POLLIN, POLLOUT), or has come to its end or to an error,
// which the read or write that follows then reports. A signal that
// interrupts the wait starts it again, for the time that is left, by the
// wait's clock: the time stopped does not count.
inline bool ready(int fd, short events, int timeout)
{
    using clock = std::chrono::steady_clock;
    pollfd waiting{fd, events, 0};
    // The clock is read only for a wait that has a time to run out.
    const auto deadline = timeout > 0 ? platform::waitnow() + std::chrono::milliseconds{timeout} : clock::time_point{};
    int left = timeout;
    for (;;) {
        const int polled = ::poll(&waiting, 1, left);
        if (polled >= 0 || errno != EINTR) {
            return polled > 0;
        }
        if (timeout > 0) {
            const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - platform::waitnow());
            left = static_cast<int>(std::max(remaining.count(), decltype(remaining.count()){0}));
        }
    }
}

// Writes all size bytes of data to fd, going on after interrupted and
// partial writes. Where the descriptor takes nothing at once (one left
// non-blocking: the flag is shared with whoever else has it open), waits
// for room up to timeout milliseconds (-1: however long it takes). Returns
// false, with errno set, when a write fails, when no room came in time
// (EAGAIN), or when a write takes nothing and says no error (ENOSPC, no
// room, as coreutils' full_write counts it: trying again would spin).
inline bool writeall(int fd, const char* data, std::size_t size, int timeout)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && ready(fd, POLLOUT, timeout)) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace platform
