// The terminal's settings during the key wait, and the requests for
// bracketed paste, changed only while the program is in the terminal's
// foreground process group and put back as found.
//
// Everything here is async-signal-safe: tcgetattr, tcsetattr, tcgetpgrp,
// getpgrp, open, write, poll and clock_gettime.

#include "terminalmode.h"
#include "ready.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <string_view>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The wait's hold on the terminal. Handlers reach it here and nowhere else;
// it is changed only with the wait's signals blocked.
struct modestate {
    // The terminal's settings as the program found them when it last took
    // the terminal, to be put back, and the settings the terminal said it
    // had once given the wait's mode, which a driver may have adjusted.
    termios found;
    termios applied;
    // Whether the wait is on: the terminal is to be in the wait's mode
    // whenever the program has it.
    volatile std::sig_atomic_t inwait;
    // Whether the wait's mode was set, and found holds what to put back.
    volatile std::sig_atomic_t taken;
    // Whether the terminal refused the wait's mode.
    volatile std::sig_atomic_t refusal;
    // Whether bracketed paste is to be asked for with the mode, and whether
    // the terminal was asked and not yet told to end it.
    volatile std::sig_atomic_t bracketing;
    volatile std::sig_atomic_t bracketed;
    // The terminal opened again for the requests, non-blocking: a file
    // description of the program's own, whose flag the shell does not share.
    // Opened once, by the first wait that asks for bracketed paste, and
    // closed by the program's end; -1 when it is not open, and nothing is
    // asked for.
    int requests = -1;
};

modestate terminal{}; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): the handlers' only way in

// What xterm's bracketed paste mode (DEC private mode 2004) is asked for and
// ended with. A terminal without it ignores both, as unknown private modes.
constexpr std::string_view pasteon = "\x1b[?2004h";
constexpr std::string_view pasteoff = "\x1b[?2004l";

// How long a request may wait for the terminal to take it: a terminal whose
// output is stopped (Ctrl+S without IXON cleared, a frozen emulator, a
// stalled link) never does, and a handler must not wait for it.
constexpr int requesttime = 50;

// The wait's mode, made from the settings found: as little changed as the
// wait needs.
termios waitingmode(const termios& from)
{
    termios waiting = from;
    // ICANON: deliver each key as it comes, not a line after Enter.
    // ECHO: the key is not shown.
    // ISIG: Ctrl+C, Ctrl+Z and Ctrl+\ are keys like any other, not signals.
    // IEXTEN: Ctrl+V and Ctrl+O are keys too, not taken by the driver.
    waiting.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    // IXON: Ctrl+S and Ctrl+Q are keys, not flow control.
    // BRKINT: a break on a serial line is a key (a NUL byte), not SIGINT.
    // INPCK, ISTRIP: a byte comes as it was sent, its eighth bit kept (a
    // UTF-8 key's bytes), not checked for parity or cut to seven bits.
    // ICRNL: Enter comes as the CR it sends, not changed to a line end.
    waiting.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | INPCK | ISTRIP | ICRNL);
    // One byte is enough to end the read, however long it takes to come.
    waiting.c_cc[VMIN] = 1;
    waiting.c_cc[VTIME] = 0;
    return waiting;
}

bool same(const termios& left, const termios& right)
{
    for (std::size_t at = 0; at < NCCS; ++at) {
        if (left.c_cc[at] != right.c_cc[at]) {
            return false;
        }
    }
    return left.c_iflag == right.c_iflag && left.c_oflag == right.c_oflag && left.c_cflag == right.c_cflag
        && left.c_lflag == right.c_lflag;
}

// Whether the program is in the terminal's foreground process group: only
// then are its settings the program's to change.
bool ours()
{
    return ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}

// Sets the terminal's settings at once (TCSANOW rather than TCSAFLUSH, so a
// key typed just before the wait counts, and so that output the terminal
// has not taken yet is not waited for).
bool set(const termios& settings)
{
    int result = 0;
    do {
        result = ::tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// Sends a request to the terminal the key is read from, never to standard
// output, which may be a file: when the terminal takes it within
// requesttime, or not at all.
bool request(std::string_view bytes)
{
    return terminal.requests >= 0 && platform::writeall(terminal.requests, bytes.data(), bytes.size(), requesttime);
}

// Puts the terminal back as found, with bracketed paste ended, if the wait's
// mode is on it and the program has the terminal. Settings that someone else
// changed meanwhile (a pager that read the terminal too, and ended first)
// are theirs, and are left. False when the settings could not be put back.
bool restore()
{
    if (terminal.taken == 0 || !ours()) {
        return true;
    }
    if (terminal.bracketed != 0) {
        request(pasteoff);
        terminal.bracketed = 0;
    }
    termios now{};
    if (::tcgetattr(STDIN_FILENO, &now) == 0 && !same(now, terminal.applied)) {
        terminal.taken = 0;
        return true;
    }
    if (!set(terminal.found)) {
        return false;
    }
    terminal.taken = 0;
    return true;
}

} // namespace

namespace platform::terminalmode {

bool controlling()
{
    return ::tcgetpgrp(STDIN_FILENO) >= 0;
}

void takeup()
{
    if (terminal.inwait == 0 || !ours()) {
        return;
    }
    // What to put back is read first, unless the mode is on the terminal
    // already (as after SIGSTOP, which no handler sees).
    if (terminal.taken == 0 && ::tcgetattr(STDIN_FILENO, &terminal.found) != 0) {
        terminal.refusal = 1;
        return;
    }
    const termios waiting = waitingmode(terminal.found);
    if (set(waiting)) {
        terminal.taken = 1;
        if (::tcgetattr(STDIN_FILENO, &terminal.applied) != 0) {
            terminal.applied = waiting;
        }
        // Asked for every time: a shell that had the terminal meanwhile ends
        // bracketed paste before it hands the terminal back.
        if (terminal.bracketing != 0 && request(pasteon)) {
            terminal.bracketed = 1;
        }
    } else if (terminal.taken == 0) {
        terminal.refusal = 1;
    }
}

void putback()
{
    restore();
}

void begin(bool bracketedpaste)
{
    terminal.refusal = 0;
    terminal.taken = 0;
    terminal.bracketed = 0;
    if (bracketedpaste && terminal.requests < 0) {
        // The terminal again, through /proc, where Linux opens the device
        // standard input is.
        terminal.requests = ::open("/proc/self/fd/0", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
    terminal.bracketing = bracketedpaste && terminal.requests >= 0 ? 1 : 0;
    terminal.inwait = 1;
    takeup();
}

bool end()
{
    terminal.inwait = 0;
    return restore();
}

bool refused()
{
    return terminal.refusal != 0;
}

} // namespace platform::terminalmode
