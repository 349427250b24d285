// The key wait on Linux and other POSIX systems: one key read from the
// terminal in a mode without echo and without line buffering.

#include "keywait.h"

#include "charset.h"
#include "platform/platform.h"
#include "ready.h"
#include "waitmode.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr char escape = '\x1b';

// No key is this long: a run of bytes that long is taken as done.
constexpr std::size_t longestkey = 32;

// Whether bytes hold a byte outside from to to: the final byte of a
// sequence whose parameters are bytes in that range, or one that breaks it
// off.
bool endsafter(std::string_view bytes, unsigned char from, unsigned char to)
{
    return std::any_of(bytes.begin(), bytes.end(), [from, to](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < from || byte > to;
    });
}

// Whether the bytes after Escape '[' are whole: ECMA-48's control sequence,
// parameter bytes (0x30 to 0x3F) and intermediate bytes (0x20 to 0x2F) up to
// a final byte (0x40 to 0x7E); the Linux console's function keys, '[' and
// one byte; and an X10 mouse report, 'M' and three bytes.
bool wholecontrolsequence(std::string_view bytes)
{
    if (bytes.empty()) {
        return false;
    }
    switch (bytes[0]) {
    case '[':
        return bytes.size() >= 2;
    case 'M':
        return bytes.size() >= 4;
    default:
        return endsafter(bytes, 0x20, 0x3F);
    }
}

// Whether the bytes after Escape 'O' are whole: one byte, after parameter
// bytes where a modifier is given, as xterm and VTE send them ("1;2P").
bool wholess3(std::string_view bytes)
{
    return endsafter(bytes, 0x30, 0x3F);
}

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
int pollwithin(std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds limit)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp(left, std::chrono::milliseconds{0}, limit).count());
}

// Takes what came with a whole key, if anything is already there behind it
// (a paste, a key held down): for as long as more keeps coming within the
// key's follow-up time, within the paste's bounds.
void takepaste(int fd)
{
    if (!platform::ready(fd, POLLIN, 0)) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + platform::pastetime;
    std::array<char, 4096> chunk{};
    std::size_t taken = 0;
    while (taken < platform::pastebytes) {
        const int wait = pollwithin(deadline, platform::keyfollowup);
        if (wait == 0 || !platform::ready(fd, POLLIN, wait)) {
            return;
        }
        const ssize_t got = readsome(fd, chunk.data(), std::min(chunk.size(), platform::pastebytes - taken));
        if (got <= 0) {
            return;
        }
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
    while (!grammar.wholekey(key) && key.size() < longestkey) {
        // A lone Escape, or a sequence cut short: the key is what came.
        if (!platform::ready(fd, POLLIN, platform::keyfollowup.count()) || !readmore(fd, key)) {
            return;
        }
    }
    takepaste(fd);
}

} // namespace

namespace platform {

// UCS-4 is built into the C library's iconv: no module to load for it.
keygrammar::keygrammar(const std::string& charset) : decoder("UCS-4LE", charset.c_str()) {}

bool keygrammar::wholekey(std::string_view bytes) const
{
    if (bytes.empty() || bytes[0] != escape) {
        return wholecharacter(bytes);
    }
    if (bytes.size() < 2) {
        return false;
    }
    switch (bytes[1]) {
    case '[':
        return wholecontrolsequence(bytes.substr(2));
    case 'O':
        return wholess3(bytes.substr(2));
    case escape:
        // Meta (Alt) sent as an Escape before any key.
        return wholekey(bytes.substr(1));
    default:
        return wholecharacter(bytes.substr(1));
    }
}

bool keygrammar::wholecharacter(std::string_view bytes) const
{
    if (bytes.empty()) {
        return false;
    }
    if (!decoder.open()) {
        return true;
    }
    // Room for one character, and no more: iconv stops once it is decoded.
    std::string in(bytes);
    char* inat = in.data();
    std::size_t inleft = in.size();
    std::array<char, 4> character{};
    char* out = character.data();
    std::size_t outleft = character.size();
    const std::size_t decoded = ::iconv(decoder.get(), &inat, &inleft, &out, &outleft);
    const int error = errno;
    decoder.reset();
    // EINVAL: the character is not yet whole; anything else ends it: it was
    // decoded (E2BIG: with more behind it), or it never will be (EILSEQ).
    return decoded != static_cast<std::size_t>(-1) || error != EINVAL || outleft == 0;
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
    const waitmode mode;
    readkey(STDIN_FILENO, grammar);
}

} // namespace platform
