// The platform layer on Linux and other POSIX systems: the ANSI code page is
// taken to be Windows-1251 and the OEM code page 866, and the terminal is the
// console.

#include "platform.h"

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstddef>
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

// Reads what is left of a key that sends several bytes (an escape sequence, a
// letter in UTF-8): whatever follows within a moment of the first byte.
void drainkey(int fd)
{
    constexpr int followup = 30; // milliseconds; the bytes of one key come together
    pollfd more{fd, POLLIN, 0};
    std::array<char, 64> rest{};
    while (::poll(&more, 1, followup) > 0 && (more.revents & POLLIN) != 0) {
        if (::read(fd, rest.data(), rest.size()) <= 0) {
            return;
        }
    }
}

// The terminal's settings as the wait found them and as it sets them. The
// signal handlers read both; they are set before any handler is installed.
termios found{};
termios waiting{};
// Whether the terminal is to be in the wait's mode, also after a stop.
volatile std::sig_atomic_t inwait = 0;

// Signals that end the program by default, and those of job control.
constexpr std::array<int, 4> ending = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::array<int, 2> jobcontrol = {SIGTSTP, SIGCONT};

sigset_t handledsignals()
{
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signo : ending) {
        ::sigaddset(&set, signo);
    }
    for (const int signo : jobcontrol) {
        ::sigaddset(&set, signo);
    }
    return set;
}

void putback()
{
    ::tcsetattr(STDIN_FILENO, TCSANOW, &found);
}

// Puts the terminal in the wait's mode again, if the wait is still on.
void takeup()
{
    if (inwait != 0) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &waiting);
    }
}

// SIGTERM, SIGHUP, SIGINT, SIGQUIT: puts the terminal back, then ends the
// program by the same signal. The handler was reset to the default on entry
// and the signal is blocked while it runs, so the signal raised here takes
// effect as the handler returns.
void onending(int signo)
{
    const int saved = errno;
    inwait = 0;
    putback();
    ::raise(signo);
    errno = saved;
}

// SIGTSTP: puts the terminal back and stops, as the default action would.
// The wait's mode is taken up again on SIGCONT, and here once the stop is over.
void onstop(int /*signo*/)
{
    const int saved = errno;
    putback();
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    struct sigaction mine {};
    ::sigaction(SIGTSTP, &stop, &mine);
    sigset_t tstp;
    ::sigemptyset(&tstp);
    ::sigaddset(&tstp, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    ::raise(SIGTSTP); // stopped here until SIGCONT
    ::sigaction(SIGTSTP, &mine, nullptr);
    // The system discards the stop of an orphaned process group, and then no
    // SIGCONT comes to take the wait's mode up again.
    takeup();
    errno = saved;
}

void oncontinue(int /*signo*/)
{
    const int saved = errno;
    takeup();
    errno = saved;
}

// The terminal in the wait's mode, with handlers that put it back however the
// program ends or stops, for as long as this lives. Signals that were ignored
// when the wait began stay ignored.
class waitmode {
public:
    waitmode()
    {
        const sigset_t handled = handledsignals();
        sigset_t before;
        ::sigprocmask(SIG_BLOCK, &handled, &before);
        for (const int signo : ending) {
            install(signo, onending, SA_RESETHAND);
        }
        install(SIGTSTP, onstop, 0);
        install(SIGCONT, oncontinue, 0);
        inwait = 1;
        takeup();
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
    }

    ~waitmode()
    {
        const sigset_t handled = handledsignals();
        sigset_t before;
        ::sigprocmask(SIG_BLOCK, &handled, &before);
        inwait = 0;
        putback();
        for (std::size_t i = 0; i < installed; ++i) {
            ::sigaction(signals[i], &previous[i], nullptr);
        }
        // A signal that came meanwhile now takes effect as it would have.
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
    }

    waitmode(const waitmode&) = delete;
    waitmode& operator=(const waitmode&) = delete;

private:
    void install(int signo, void (*handler)(int), int flags)
    {
        struct sigaction old {};
        ::sigaction(signo, nullptr, &old);
        if (old.sa_handler == SIG_IGN && signo != SIGCONT) {
            return;
        }
        struct sigaction action {};
        action.sa_handler = handler;
        // No handler runs inside another, so each finds the terminal as the
        // one before it left it; only SIGCONT comes through while stopped.
        action.sa_mask = handledsignals();
        if (signo == SIGTSTP) {
            ::sigdelset(&action.sa_mask, SIGCONT);
        }
        action.sa_flags = flags;
        ::sigaction(signo, &action, nullptr);
        signals[installed] = signo;
        previous[installed] = old;
        ++installed;
    }

    std::array<int, ending.size() + jobcontrol.size()> signals{};
    std::array<struct sigaction, ending.size() + jobcontrol.size()> previous{};
    std::size_t installed = 0;
};

} // namespace

namespace platform {

void chartooem(const char* source, char* destination)
{
    do {
        const auto byte = static_cast<unsigned char>(*source);
        *destination++ = static_cast<char>(byte < 0x80 ? byte : oemhigh[byte - 0x80]);
    } while (*source++ != '\0');
}

int writeout(const char* data, std::size_t size)
{
    if (::isatty(STDOUT_FILENO) != 0) {
        const std::string shown = forterminal(data, size);
        return writeall(STDOUT_FILENO, shown.data(), shown.size()) ? 0 : errno;
    }
    // A file or a pipe gets the OEM bytes themselves.
    return writeall(STDOUT_FILENO, data, size) ? 0 : errno;
}

void getkey()
{
    std::array<char, 64> key{};
    if (::isatty(STDIN_FILENO) == 0 || ::tcgetattr(STDIN_FILENO, &found) != 0) {
        // Without a keyboard, whatever one read gives ends the wait: a byte,
        // end of input, or an error such as a closed descriptor.
        while (::read(STDIN_FILENO, key.data(), 1) < 0 && errno == EINTR) {
        }
        return;
    }

    waiting = found;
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

    // The mode is set with TCSANOW rather than TCSAFLUSH, so a key typed just
    // before the wait counts. Interrupted by a stop, the read starts again.
    const waitmode mode;
    ssize_t got = 0;
    do {
        got = ::read(STDIN_FILENO, key.data(), key.size());
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
        drainkey(STDIN_FILENO);
    }
}

} // namespace platform
