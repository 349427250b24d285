// Standard output on Windows.

#include "platform/platform.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>

namespace platform {

int writeout(const char* data, std::size_t size)
{
    // Through the C runtime's stdout, in text mode: each line end becomes
    // CR LF, as Windows programs write text.
    errno = 0;
    if (std::fwrite(data, 1, size, stdout) != size || std::fflush(stdout) != 0) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

} // namespace platform
