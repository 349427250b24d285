// The key wait on Linux: one key read from the terminal in a mode without
// echo and without line buffering, and whatever comes with it.

#include "keywait.h"

#include "charset.h"
#include "keygrammar.h"
#include "platform/platform.h"
#include "ready.h"
#include "waitmode.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

using clock = std::chrono::steady_clock;

// No key is this long: a run of bytes that long is taken as done.
constexpr std::size_t longestkey = 32;

// What a terminal sends before and after a paste in bracketed paste mode.
constexpr std::string_view pastestart = "\x1b[200~";
constexpr std::string_view pasteend = "\x1b[201~";
static_assert(pastestart.size() == pasteend.size());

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

// Appends what fd has to key; false at end of input or on an error.
bool readmore(int fd, std::string& key)
{
    std::array<char, 64> chunk{};
    const ssize_t got = readsome(fd, chunk.data(), chunk.size());
    if (got <= 0) {
        return false;
    }
    key.append(chunk.data(), static_cast<std::size_t>(got));
    return true;
}

// Milliseconds for poll: the time left until deadline, at most limit.
int pollwithin(clock::time_point deadline, std::chrono::milliseconds limit)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now());
    return static_cast<int>(std::clamp(left, std::chrono::milliseconds{0}, limit).count());
}

// Takes what comes after a whole key, when there is more than the key: a
// paste, keys typed ahead, a key held down. While a bracketed paste is open,
// up to its end, as long as its pieces keep coming within pastegap; outside
// one, as long as more keeps coming within the key's follow-up time. Both
// within the paste's bounds.
void takerest(int fd, platform::pastemarkers& markers)
{
    const auto start = clock::now();
    const auto unmarked = start + platform::pastetime;
    const auto marked = start + platform::bracketedpastetime;
    std::array<char, 4096> chunk{};
    std::size_t taken = 0;
    while (taken < platform::pastebytes) {
        const bool inpaste = markers.open();
        const int wait = inpaste ? pollwithin(marked, platform::pastegap) : pollwithin(unmarked, platform::keyfollowup);
        if (wait == 0 || !platform::ready(fd, POLLIN, wait)) {
            return;
        }
        const ssize_t got = readsome(fd, chunk.data(), std::min(chunk.size(), platform::pastebytes - taken));
        if (got <= 0) {
            return;
        }
        markers.feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
        taken += static_cast<std::size_t>(got);
    }
}

// Reads one key from the terminal: its first bytes however long they take,
// the rest of it only as long as its bytes keep coming, and then whatever
// came with it.
void readkey(int fd, const platform::keygrammar& grammar)
{
    std::string key;
    if (!readmore(fd, key)) {
        return;
    }
    if (platform::waitmode::refused()) {
        // A terminal that refused the wait's mode gives whole lines: the
        // first is the key, all of it, however long. The rest of a line is
        // there at once; a line ended by Ctrl+D has no line end.
        while (key.back() != '\n' && platform::ready(fd, POLLIN, 0) && readmore(fd, key)) {
        }
        return;
    }
    std::size_t length = 0;
    while ((length = grammar.keylength(key)) == 0 && key.size() < longestkey) {
        // A lone Escape, or a sequence cut short: the key is what came.
        if (!platform::ready(fd, POLLIN, platform::keyfollowup.count()) || !readmore(fd, key)) {
            return;
        }
    }
    // The start of a bracketed paste reads as one whole key: the paste is
    // taken to its end. Anything else read with the key is more than one key,
    // a paste or keys typed ahead. A single key alone ends the wait at once,
    // unless more is already there behind it.
    platform::pastemarkers markers;
    markers.feed(key);
    if (markers.open() || length < key.size() || platform::ready(fd, POLLIN, 0)) {
        takerest(fd, markers);
    }
}

// Whether to ask the terminal for bracketed paste: one that has a name
// other than dumb, which has no modes, and that is open for writing, since
// the request goes to the terminal the key is read from.
bool wantsbracketedpaste(int fd)
{
    const char* term = std::getenv("TERM");
    const int flags = ::fcntl(fd, F_GETFL);
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0 && flags >= 0
        && (flags & O_ACCMODE) != O_RDONLY;
}

} // namespace

namespace platform {

void pastemarkers::feed(std::string_view bytes)
{
    const std::string seen = tail + std::string(bytes);
    std::size_t at = 0;
    for (;;) {
        const std::size_t marker = seen.find(inside ? pasteend : pastestart, at);
        if (marker == std::string::npos) {
            break;
        }
        inside = !inside;
        at = marker + pastestart.size();
    }
    // What may begin a marker that the next read completes, and no part of
    // one already found.
    const std::size_t keep = pastestart.size() - 1;
    tail = seen.substr(std::max(at, seen.size() > keep ? seen.size() - keep : 0));
}

void getkey()
{
    termios settings{};
    if (::isatty(STDIN_FILENO) == 0 || ::tcgetattr(STDIN_FILENO, &settings) != 0) {
        // Without a keyboard, whatever one read gives ends the wait: a byte,
        // end of input, or an error such as a closed descriptor.
        std::array<char, 1> byte{};
        readsome(STDIN_FILENO, byte.data(), byte.size());
        return;
    }
    // Interrupted by a stop, or by a program in the background until it is
    // brought to the foreground, the read starts again.
    const keygrammar grammar(terminalcharset().name);
    const waitmode mode(wantsbracketedpaste(STDIN_FILENO));
    readkey(STDIN_FILENO, grammar);
}

} // namespace platform
