#pragma once

// Waiting on a descriptor, for the reads and the writes of the platform layer.

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <poll.h>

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

} // namespace platform
