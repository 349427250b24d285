// The platform layer on Linux and other POSIX systems: the ANSI code page is
// taken to be Windows-1251 and the OEM code page 866, and the terminal is the
// console.

#include "platform.h"

#include <array>
#include <cerrno>
#include <clocale>
#include <cstddef>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>

#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Code page 866 bytes for the Windows-1251 bytes 0x80 to 0xFF, as the platform
// that owns these code pages translates them: the same character where 866
// has it, a look-alike for some that it lacks (quotes, dashes, signs), and
// '?' for the rest.
constexpr std::array<unsigned char, 128> oemhigh = {
    0x3F, 0x3F, 0x27, 0x3F, 0x22, 0x3A, 0xC5, 0xD8, 0x3F, 0x25, 0x3F, 0x3C, 0x3F, 0x3F, 0x3F, 0x3F, // 80
    0x3F, 0x27, 0x27, 0x22, 0x22, 0x07, 0x2D, 0x2D, 0x3F, 0x54, 0x3F, 0x3E, 0x3F, 0x3F, 0x3F, 0x3F, // 90
    0xFF, 0xF6, 0xF7, 0x3F, 0xFD, 0x3F, 0xB3, 0x15, 0xF0, 0x63, 0xF2, 0x3C, 0xBF, 0x2D, 0x52, 0xF4, // A0
    0xF8, 0x2B, 0x3F, 0x3F, 0x3F, 0xE7, 0x14, 0xFA, 0xF1, 0xFC, 0xF3, 0x3E, 0x3F, 0x3F, 0x3F, 0xF5, // B0
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, // C0
    0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, // D0
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, // E0
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, // F0
};

// What iconv_open gives when it has no converter.
const iconv_t noconverter = reinterpret_cast<iconv_t>(-1); // NOLINT(performance-no-int-to-ptr): iconv's own value

// Writes all of data to fd, going on after interrupted and partial writes.
// Returns false, with errno set, when a write fails.
bool writeall(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Standard output on a terminal: collects what std::cout writes and, at each
// flush, re-encodes it from code page 866 to the terminal's character set and
// writes it in one piece. Text that the terminal's character set cannot hold
// goes out as it is.
class terminalbuf : public std::streambuf {
public:
    explicit terminalbuf(iconv_t converter) : converter(converter) {}
    ~terminalbuf() override { ::iconv_close(converter); }
    terminalbuf(const terminalbuf&) = delete;
    terminalbuf& operator=(const terminalbuf&) = delete;

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            pending.push_back(traits_type::to_char_type(c));
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* data, std::streamsize size) override
    {
        pending.append(data, static_cast<std::size_t>(size));
        return size;
    }

    int sync() override
    {
        const std::string shown = reencode(pending);
        pending.clear();
        return writeall(STDOUT_FILENO, shown.data(), shown.size()) ? 0 : -1;
    }

private:
    std::string reencode(const std::string& text)
    {
        // Every character of code page 866 takes at most 4 bytes in any
        // character set a terminal uses.
        std::string result(text.size() * 4, '\0');
        char* in = const_cast<char*>(text.data()); // iconv takes char** but does not write through it
        std::size_t inleft = text.size();
        char* out = result.data();
        std::size_t outleft = result.size();
        ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
        if (::iconv(converter, &in, &inleft, &out, &outleft) == static_cast<std::size_t>(-1)) {
            return text;
        }
        result.resize(result.size() - outleft);
        return result;
    }

    iconv_t converter;
    std::string pending;
};

// A converter from code page 866 to the character set of the user's locale
// (LC_CTYPE), or nothing where that is unknown.
iconv_t terminalconverter()
{
    const locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr)) {
        return noconverter;
    }
    const iconv_t converter = ::iconv_open(::nl_langinfo_l(CODESET, user), "CP866");
    ::freelocale(user);
    return converter;
}

// Reads what is left of a key that sends several bytes (an escape sequence, a
// letter in UTF-8): whatever follows within a moment of the first byte.
void drainkey(int fd)
{
    constexpr int followup = 30; // milliseconds; the bytes of one key come together
    pollfd waiting{fd, POLLIN, 0};
    std::array<char, 64> rest{};
    while (::poll(&waiting, 1, followup) > 0 && (waiting.revents & POLLIN) != 0) {
        if (::read(fd, rest.data(), rest.size()) <= 0) {
            return;
        }
    }
}

} // namespace

namespace platform {

void chartooem(const char* source, char* destination)
{
    do {
        const auto byte = static_cast<unsigned char>(*source);
        *destination++ = static_cast<char>(byte < 0x80 ? byte : oemhigh[byte - 0x80]);
    } while (*source++ != '\0');
}

console::console()
{
    if (::isatty(STDOUT_FILENO) == 0) {
        return; // a file or a pipe gets the OEM bytes themselves
    }
    const iconv_t converter = terminalconverter();
    if (converter == noconverter) {
        return;
    }
    std::cout.flush();
    own = std::make_unique<terminalbuf>(converter);
    saved = std::cout.rdbuf(own.get());
}

console::~console()
{
    std::cout.flush();
    if (own) {
        std::cout.rdbuf(saved);
    }
}

void getkey()
{
    std::array<char, 64> key{};
    termios found{};
    if (::isatty(STDIN_FILENO) == 0 || ::tcgetattr(STDIN_FILENO, &found) != 0) {
        // Without a keyboard, whatever one read gives ends the wait: a byte,
        // end of input, or an error such as a closed descriptor.
        while (::read(STDIN_FILENO, key.data(), 1) < 0 && errno == EINTR) {
        }
        return;
    }

    termios waiting = found;
    // ICANON: deliver each key as it comes, not a line after Enter.
    // ECHO: the key is not shown.
    // ISIG: Ctrl+C, Ctrl+Z and Ctrl+\ are keys like any other, not signals.
    // IEXTEN: Ctrl+V and Ctrl+O are keys too, not taken by the driver.
    waiting.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    // IXON: Ctrl+S and Ctrl+Q are keys, not flow control.
    waiting.c_iflag &= ~static_cast<tcflag_t>(IXON);
    // One byte is enough to end the read, however long it takes to come.
    waiting.c_cc[VMIN] = 1;
    waiting.c_cc[VTIME] = 0;
    // TCSANOW rather than TCSAFLUSH: a key typed just before the wait counts.
    ::tcsetattr(STDIN_FILENO, TCSANOW, &waiting);

    ssize_t got = 0;
    do {
        got = ::read(STDIN_FILENO, key.data(), key.size());
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
        drainkey(STDIN_FILENO);
    }

    ::tcsetattr(STDIN_FILENO, TCSANOW, &found);
}

} // namespace platform
