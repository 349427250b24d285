// The key wait on Linux: one key read from the terminal in a mode without
// echo and without line buffering, and whatever comes with it.

#include "charset.h"
#include "isterminal.h"
#include "keygrammar.h"
#include "now.h"
#include "platform/pastelimits.h"
#include "platform/platform.h"
#include "platform/waittiming.h"
#include "ready.h"
#include "terminalmode.h"
#include "waitmode.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using clock = std::chrono::steady_clock;

// Reads what fd has into chunk, waiting for input however long it takes:
// also when the descriptor was left non-blocking, a flag it shares with the
// shell, which is left as it is. Returns what read returns.
ssize_t readsome(int fd, char* chunk, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(fd, chunk, size);
        if (got >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            return got;
        }
        if (errno != EINTR && !platform::ready(fd, POLLIN, -1)) {
            return -1;
        }
    }
}

// A terminal that refused the wait's mode gives whole lines: the first is
// the key, all of it, however long. The rest of a line is there at once; a
// line ended by Ctrl+D has no line end.
void readline(int fd)
{
    std::array<char, 4096> chunk{};
    ssize_t got = 0;
    while ((got = readsome(fd, chunk.data(), chunk.size())) > 0 && chunk[static_cast<std::size_t>(got) - 1] != '\n'
           && platform::ready(fd, POLLIN, 0)) {
    }
}

// Reads one key from the terminal and whatever comes with it, for as long
// as the wait's timing says; what is read past the key's first bytes is
// only looked at, and thrown away as it comes.
void readkey(int fd, const platform::keygrammar& grammar)
{
    platform::waittiming timing;
    // The key's first bytes, as many as the longest key, for the grammar.
    std::array<char, platform::longestkey> key{};
    std::size_t keysize = 0;
    std::array<char, 4096> chunk{};
    // When the last read came: the wait is asked right after it, so the
    // clock is read once a read. Read once before the key too, so that the
    // C library's clock_gettime is bound by then, not on the key's way.
    clock::time_point now = platform::waitnow();
    for (;;) {
        const std::chrono::milliseconds wait = timing.wait(now);
        if (wait == platform::waittiming::over
            || (wait != platform::waittiming::forever
                && !platform::ready(fd, POLLIN, static_cast<int>(wait.count())))) {
            return;
        }
        const ssize_t got = readsome(fd, chunk.data(), chunk.size());
        if (got <= 0) {
            return;
        }
        const std::string_view bytes(chunk.data(), static_cast<std::size_t>(got));
        std::size_t length = 0;
        if (!timing.keywhole()) {
            const std::size_t room = std::min(bytes.size(), key.size() - keysize);
            std::copy_n(bytes.data(), room, key.data() + keysize);
            keysize += room;
            length = grammar.keylength(std::string_view(key.data(), keysize));
        }
        now = platform::waitnow();
        timing.read(now, bytes, length);
    }
}

// Whether term is the name "dumb": a loop, not strcmp, which would be one
// more of the C library's symbols to bind on the way to the key.
bool isdumb(const char* term)
{
    const char* dumb = "dumb";
    while (*term != '\0' && *term == *dumb) {
        ++term;
        ++dumb;
    }
    return *term == '\0' && *dumb == '\0';
}

// Whether to ask the terminal for bracketed paste: one that has a name
// other than dumb, which has no modes, and that is open for writing, since
// the request goes to the terminal the key is read from.
bool wantsbracketedpaste(int fd)
{
    const char* term = std::getenv("TERM");
    const int flags = ::fcntl(fd, F_GETFL);
    return term != nullptr && *term != '\0' && !isdumb(term) && flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

// How long the wait gives the reader of a pipe on standard output to read
// the lines before it takes the terminal, and how often it looks.
constexpr std::chrono::seconds readertime{1};
constexpr std::chrono::milliseconds readerlook{5};

// With standard output a pipe to a program that may read the terminal too
// (a pager: sumlists | less), waits until that program has read the lines,
// or for readertime: by then it has saved the terminal's settings as it
// found them, and puts those back when it ends, not the wait's.
void readby(int fd)
{
    // A terminal, as standard output most often is, is told without fstat.
    struct stat status {};
    if (platform::isterminal(fd) || ::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) {
        return;
    }
    const auto deadline = platform::now() + readertime;
    int unread = 0;
    while (::ioctl(fd, FIONREAD, &unread) == 0 && unread > 0 && platform::now() < deadline) {
        ::poll(nullptr, 0, static_cast<int>(readerlook.count()));
    }
}

} // namespace

namespace platform {

const char* getkey()
{
    termios settings{};
    if (::tcgetattr(STDIN_FILENO, &settings) != 0) {
        // Without a keyboard, whatever one read gives ends the wait: a byte,
        // end of input, or an error such as a closed descriptor.
        std::array<char, 1> byte{};
        readsome(STDIN_FILENO, byte.data(), byte.size());
        return nullptr;
    }
    if (!terminalmode::controlling()) {
        // Not the program's controlling terminal (setsid, su -c): whether a
        // shell reads it too cannot be told, and a read would take its keys.
        // The wait ends at once, and the terminal is left as it is.
        return nullptr;
    }
    // Interrupted by a stop, or by a program in the background until it is
    // brought to the foreground, the read starts again.
    const keygrammar grammar(terminalcharset().name.data());
    readby(STDOUT_FILENO);
    waitmode mode(wantsbracketedpaste(STDIN_FILENO));
    if (waitmode::refused()) {
        readline(STDIN_FILENO);
    } else {
        readkey(STDIN_FILENO, grammar);
    }
    return mode.release() ? nullptr : std::strerror(errno);
}

} // namespace platform
