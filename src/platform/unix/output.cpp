// Standard output on Linux and other POSIX systems: a terminal shows the OEM
// text in its own character set, a file or a pipe gets the OEM bytes.

#include "platform/platform.h"
#include "ready.h"

#include <cerrno>
#include <clocale>
#include <cstddef>
#include <cstring>
#include <string>

#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

namespace {

// What iconv_open gives when it has no converter.
const iconv_t noconverter = reinterpret_cast<iconv_t>(-1); // NOLINT(performance-no-int-to-ptr): iconv's own value

// Writes all of data to fd, going on after interrupted and partial writes.
// A descriptor left non-blocking (the flag is shared with whoever else has it
// open) refuses a write it cannot take at once; then the bytes wait for room.
// Returns false, with errno set, when a write fails.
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
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Text in code page 866 in the character set of the user's locale (LC_CTYPE),
// for a terminal. Where that character set is unknown or cannot hold the
// text, the text as it is.
std::string forterminal(const char* data, std::size_t size)
{
    std::string text(data, size);
    const locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr)) {
        return text;
    }
    const iconv_t converter = ::iconv_open(::nl_langinfo_l(CODESET, user), "CP866");
    ::freelocale(user);
    if (converter == noconverter) {
        return text;
    }
    // A character of code page 866 takes at most 4 bytes in any character set
    // a terminal uses, and a byte order mark at most 4 more.
    std::string result(size * 4 + 4, '\0');
    char* in = text.data();
    std::size_t inleft = size;
    char* out = result.data();
    std::size_t outleft = result.size();
    const bool converted = ::iconv(converter, &in, &inleft, &out, &outleft) != static_cast<std::size_t>(-1);
    ::iconv_close(converter);
    if (!converted) {
        return text;
    }
    result.resize(result.size() - outleft);
    return result;
}

} // namespace

namespace platform {

std::string writeout(const char* data, std::size_t size)
{
    if (::isatty(STDOUT_FILENO) == 0) {
        // A file or a pipe gets the OEM bytes themselves.
        return writeall(STDOUT_FILENO, data, size) ? std::string() : std::strerror(errno);
    }
    const std::string shown = forterminal(data, size);
    // The reason is read before the text is released, which may change errno.
    return writeall(STDOUT_FILENO, shown.data(), shown.size()) ? std::string() : std::strerror(errno);
}

} // namespace platform
