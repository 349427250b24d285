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

#include <unistd.h>

namespace platform {

const char* writeout(const char* data, std::size_t size)
{
    if (!isterminal(STDOUT_FILENO)) {
        // A file or a pipe gets the OEM bytes themselves.
        return writeall(STDOUT_FILENO, data, size, -1) ? nullptr : std::strerror(errno);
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
        if (failed == 0 && !writeall(STDOUT_FILENO, piece, length, -1)) {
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
