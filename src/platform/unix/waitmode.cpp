// The key wait's terminal mode, put back on every way out: when the wait
// ends, and from signal handlers when a signal ends or stops the program.
//
// Linux is what is built and tested. What other POSIX systems lack or
// define otherwise (the real-time signals, SIGIO's default action) is
// guarded, so that the file at least compiles there.
//
// Everything here that a handler calls is async-signal-safe: tcgetattr,
// tcsetattr, tcgetpgrp, getpgrp, getpid, write, poll, sigaction,
// sigprocmask, kill, raise, and the C library's SIGRTMIN and SIGRTMAX.

#include "waitmode.h"

#include <array>
#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iterator>
#include <string_view>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The signals whose default action ends the program (signal(7)), some of
// them with a core dump, but for SIGKILL, which no handler sees. The
// real-time signals come on top, their numbers known only at run time.
constexpr int ending[] = {
    SIGHUP,
    SIGINT,
    SIGQUIT,
    SIGILL,
    SIGTRAP,
    SIGABRT,
    SIGBUS,
    SIGFPE,
    SIGUSR1,
    SIGSEGV,
    SIGUSR2,
    SIGPIPE,
    SIGALRM,
    SIGTERM,
    SIGXCPU,
    SIGXFSZ,
    SIGVTALRM,
    SIGPROF,
    SIGSYS,
#ifdef __linux__
    // Elsewhere (the BSDs, macOS) its default action is to ignore it.
    SIGIO,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};
constexpr int jobcontrol[] = {SIGTSTP, SIGCONT};
// Room for the real-time signals: Linux has 31 for programs (glibc keeps
// 32 and 33 for itself), FreeBSD 62.
constexpr std::size_t realtimesignals = 64;

// Calls f with each signal that ends the program by default.
template <typename function>
void eachending(function f)
{
    for (const int signo : ending) {
        f(signo);
    }
#ifdef SIGRTMIN
    const int last = SIGRTMAX;
    for (int signo = SIGRTMIN; signo <= last; ++signo) {
        f(signo);
    }
#endif
}

// A signal's action before the wait changed it.
struct savedaction {
    int signo;
    struct sigaction action;
};

// The one wait's state. It lives at file scope because the signal handlers
// need it and can reach nothing else; it is changed only with the handled
// signals blocked, and no handler runs inside another, so each finds it as
// the one before it left it.
struct waitstate {
    // The terminal's settings as the program found them when it last took
    // the terminal, to be put back.
    termios found;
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
    // Whether the stop handler runs, and whether a SIGCONT came meanwhile.
    volatile std::sig_atomic_t stopping;
    volatile std::sig_atomic_t continued;
    // The signals held off while the state changes: those handled, and
    // SIGTTOU. With SIGTTOU blocked, a tcsetattr or a write made just as the
    // shell takes the terminal away (after SIGSTOP, say) is allowed instead
    // of stopping the program with SIGTERM held off, where kill %1 could not
    // end it.
    sigset_t held;
    // The actions the wait replaced, to be put back: count of them, in
    // previous. Sized by the signals handled.
    std::array<savedaction, std::size(ending) + std::size(jobcontrol) + realtimesignals> previous;
    std::size_t count;
};

waitstate state{}; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): the handlers' only way in

// What xterm's bracketed paste mode (DEC private mode 2004) is asked for and
// ended with. A terminal without it ignores both, as unknown private modes.
constexpr std::string_view pasteon = "\x1b[?2004h";
constexpr std::string_view pasteoff = "\x1b[?2004l";

// The wait's mode, made from the settings found.
termios waitingmode(const termios& from)
{
    termios waiting = from;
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
    return waiting;
}

// Whether no other process group has the terminal: the program is in its
// foreground process group, or the terminal is not the program's controlling
// terminal, where job control does not apply.
bool ours()
{
    const pid_t group = ::tcgetpgrp(STDIN_FILENO);
    return group == ::getpgrp() || (group < 0 && errno == ENOTTY);
}

// Sets the terminal's settings at once (TCSANOW rather than TCSAFLUSH, so a
// key typed just before the wait counts).
bool set(const termios& settings)
{
    int result = 0;
    do {
        result = ::tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// Sends a request to the terminal the key is read from, never to standard
// output, which may be a file. A terminal left non-blocking that has no room
// is given a moment, not forever: a handler may be the one asking.
bool request(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDIN_FILENO, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        pollfd room{STDIN_FILENO, POLLOUT, 0};
        if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || ::poll(&room, 1, 100) <= 0) {
            return false;
        }
    }
    return true;
}

// Puts the terminal back as found, with bracketed paste ended, if the wait's
// mode is on it and the program has the terminal.
void putback()
{
    if (state.taken == 0 || !ours()) {
        return;
    }
    if (state.bracketed != 0) {
        request(pasteoff);
        state.bracketed = 0;
    }
    if (set(state.found)) {
        state.taken = 0;
    }
}

// Puts the terminal in the wait's mode, if the wait is on and the program has
// the terminal. What to put back is read first, unless the mode is on it
// already (as after SIGSTOP, which no handler sees). Bracketed paste is asked
// for every time: a shell that had the terminal meanwhile ends it before it
// hands the terminal back.
void takeup()
{
    if (state.inwait == 0 || !ours()) {
        return;
    }
    if (state.taken == 0 && ::tcgetattr(STDIN_FILENO, &state.found) != 0) {
        state.refusal = 1;
        return;
    }
    const termios waiting = waitingmode(state.found);
    if (set(waiting)) {
        state.taken = 1;
        if (state.bracketing != 0 && request(pasteon)) {
            state.bracketed = 1;
        }
    } else if (state.taken == 0) {
        state.refusal = 1;
    }
}

// A signal that ends the program: puts the terminal back, then ends the
// program by the same signal, with a core dump where its default action
// makes one. The handler was reset to the default on entry and the signal is
// blocked while it runs, so the signal raised here takes effect as the
// handler returns.
void onending(int signo)
{
    const int saved = errno;
    state.inwait = 0;
    putback();
    ::raise(signo);
    errno = saved;
}

// Sets the signal mask: how is SIG_BLOCK, SIG_UNBLOCK or SIG_SETMASK.
void mask(int how, int signo)
{
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, signo);
    ::sigprocmask(how, &set, nullptr);
}

// SIGTSTP: puts the terminal back and stops, as the default action would,
// then takes the wait's mode up again.
//
// A stop signal, once sent, discards a SIGCONT that is pending, even a
// blocked one; and a SIGCONT discards a pending stop signal. So SIGCONT is
// let in before the stop is sent: one that came before it has been handled
// by then, and the stop is dropped; one that comes after it discards the
// stop, or continues the program once it is stopped. Either way the program
// is not left stopped after a SIGCONT, but for one that the system is still
// delivering in the instant the stop is sent, which it discards.
void onstop(int /*signo*/)
{
    const int saved = errno;
    putback();
    sigset_t inhandler;
    ::sigprocmask(SIG_SETMASK, nullptr, &inhandler);

    state.continued = 0;
    state.stopping = 1;
    mask(SIG_UNBLOCK, SIGCONT);
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    ::sigemptyset(&stop.sa_mask);
    struct sigaction mine {};
    if (::sigaction(SIGTSTP, &stop, &mine) == 0) {
        // Pending: SIGTSTP is blocked in its handler. Sent with kill, not
        // raise: the C library's raise blocks every signal around its own
        // send, and a SIGCONT that came then would be pending when the stop
        // discards it.
        ::kill(::getpid(), SIGTSTP);
        if (state.continued != 0) {
            // Continued before the stop was sent: ignoring the signal
            // discards it.
            struct sigaction ignore = stop;
            ignore.sa_handler = SIG_IGN;
            ::sigaction(SIGTSTP, &ignore, nullptr);
        } else {
            mask(SIG_UNBLOCK, SIGTSTP); // stopped here until SIGCONT
        }
        ::sigprocmask(SIG_SETMASK, &inhandler, nullptr);
        ::sigaction(SIGTSTP, &mine, nullptr);
    }
    state.stopping = 0;

    // Also when the system discarded the stop, as it does in an orphaned
    // process group, where no SIGCONT comes.
    takeup();
    errno = saved;
}

// SIGCONT: after a stop, or from bg or fg; the mode is taken up if the
// program now has the terminal. Inside the stop handler it only says that
// it came: that handler takes the mode up itself.
void oncontinue(int /*signo*/)
{
    const int saved = errno;
    if (state.stopping != 0) {
        state.continued = 1;
    } else {
        takeup();
    }
    errno = saved;
}

// Whether an action is the system's default for its signal.
bool isdefault(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

// Installs handler for signo, with the held signals blocked while it runs,
// where the signal has its default action (SIGCONT whatever it has), and
// saves the action it replaced. A signal the system refuses a handler for
// (as valgrind refuses one of its own) is left as it is.
void install(int signo, void (*handler)(int), int flags)
{
    if (state.count == state.previous.size()) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = handler;
    // No handler runs inside another, and none can be stopped by SIGTTOU.
    action.sa_mask = state.held;
    action.sa_flags = flags;
    savedaction& saved = state.previous[state.count];
    saved.signo = signo;
    // Installed and asked for the old action in one call; the signals are
    // held off meanwhile, so that a signal whose action is put back at once
    // never reaches the handler.
    if (::sigaction(signo, &action, &saved.action) != 0) {
        return;
    }
    if (signo == SIGCONT || isdefault(saved.action) || ::sigaction(signo, &saved.action, nullptr) != 0) {
        ++state.count;
    }
}

} // namespace

namespace platform {

waitmode::waitmode(bool bracketedpaste)
{
    assert(state.inwait == 0 && "one wait at a time");
    ::sigemptyset(&state.held);
    eachending([](int signo) { ::sigaddset(&state.held, signo); });
    for (const int signo : jobcontrol) {
        ::sigaddset(&state.held, signo);
    }
    ::sigaddset(&state.held, SIGTTOU);
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &state.held, &before);
    state.count = 0;
    eachending([](int signo) { install(signo, onending, SA_RESETHAND); });
    install(SIGTSTP, onstop, 0);
    install(SIGCONT, oncontinue, 0);
    state.refusal = 0;
    state.taken = 0;
    state.bracketing = bracketedpaste ? 1 : 0;
    state.bracketed = 0;
    state.inwait = 1;
    takeup();
    // A signal that came meanwhile now takes effect, with the mode taken.
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

waitmode::~waitmode()
{
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &state.held, &before);
    state.inwait = 0;
    putback();
    for (std::size_t at = 0; at < state.count; ++at) {
        ::sigaction(state.previous[at].signo, &state.previous[at].action, nullptr);
    }
    state.count = 0;
    // A signal that came meanwhile now takes effect as it would have.
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

bool waitmode::refused()
{
    return state.refusal != 0;
}

} // namespace platform
