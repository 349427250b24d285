// Standard output and standard error on Linux: a terminal shows the OEM
// text in its own character set, a file or a pipe gets the OEM bytes.

#include "charset.h"
#include "isterminal.h"
#include "platform/platform.h"
#include "ready.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <poll.h>
#include <unistd.h>

namespace {

// Writes all of data to fd, going on after interrupted and partial writes.
// A descriptor left non-blocking (the flag is shared with whoever else has it
// open) refuses a write it cannot take at once; then the bytes wait for room.
// Returns false, with errno set, when a write fails or takes nothing.
bool writeall(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && platform::ready(fd, POLLOUT, -1)) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            // Nothing taken, and no error said: trying again would spin.
            // No room, as coreutils' full_write counts it.
            errno = ENOSPC;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

namespace platform {

const char* writeout(const char* data, std::size_t size)
{
    if (!isterminal(STDOUT_FILENO)) {
        // A file or a pipe gets the OEM bytes themselves.
        return writeall(STDOUT_FILENO, data, size) ? nullptr : std::strerror(errno);
    }
    // A terminal never gets the 866 bytes themselves: in a set without
    // Cyrillic, each letter it cannot show is one '?', so that the numbers
    // and the layout stay as they are. Each piece is written as it is
    // converted; the first that fails ends it.
    const terminalset& set = terminalcharset();
    if (set.failure != 0) {
        return std::strerror(set.failure);
    }
    int failed = 0;
    set.show(std::string_view(data, size), [&failed](const char* piece, std::size_t length) {
        if (failed == 0 && !writeall(STDOUT_FILENO, piece, length)) {
            failed = errno;
        }
    });
    return failed == 0 ? nullptr : std::strerror(failed);
}

void writeerror(std::string_view line)
{
    // The reasons are the C library's, in its own locale's English: the same
    // bytes on any terminal.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace platform
