// The key wait's terminal mode, put back on every way out: when the wait
// ends, and from signal handlers when a signal ends or stops the program.
//
// Everything here that a handler calls is async-signal-safe: tcgetattr,
// tcsetattr, tcgetpgrp, getpgrp, getpid, sigaction, sigprocmask, kill,
// raise, and the C library's SIGRTMIN and SIGRTMAX.

#include "waitmode.h"

#include <array>
#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstddef>

#include <termios.h>
#include <unistd.h>

namespace {

// The one wait's state. It lives at file scope because the signal handlers
// need it and can reach nothing else; it is changed only with the handled
// signals blocked, and no handler runs inside another, so each finds it as
// the one before it left it.
//
// The terminal's settings as the program found them when it last took the
// terminal, to be put back.
termios found{};
// Whether the wait is on: the terminal is to be in the wait's mode whenever
// the program has it.
volatile std::sig_atomic_t inwait = 0;
// Whether the wait's mode was set, and found holds what to put back.
volatile std::sig_atomic_t taken = 0;
// Whether the terminal refused the wait's mode.
volatile std::sig_atomic_t refusal = 0;
// Whether the stop handler runs, and whether a SIGCONT came meanwhile.
volatile std::sig_atomic_t stopping = 0;
volatile std::sig_atomic_t continued = 0;

// The signals whose default action ends the program (signal(7)), some of
// them with a core dump, but for SIGKILL, which no handler sees; and the
// real-time signals, whose numbers are known only at run time.
constexpr int ending[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
constexpr int jobcontrol[] = {SIGTSTP, SIGCONT};

// Calls f with each signal that ends the program by default.
template <typename function>
void eachending(function f)
{
    for (const int signo : ending) {
        f(signo);
    }
    for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) {
        f(signo);
    }
}

// The signals held off while the wait's state changes: those handled, and
// SIGTTOU. With SIGTTOU blocked, a tcsetattr made just as the shell takes the
// terminal away (after SIGSTOP, say) is allowed instead of stopping the
// program with SIGTERM held off, where kill %1 could not end it.
sigset_t heldoff()
{
    sigset_t set;
    ::sigemptyset(&set);
    eachending([&set](int signo) { ::sigaddset(&set, signo); });
    for (const int signo : jobcontrol) {
        ::sigaddset(&set, signo);
    }
    ::sigaddset(&set, SIGTTOU);
    return set;
}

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

// Puts the terminal back as found, if the wait's mode is on it and the
// program has the terminal.
void putback()
{
    if (taken != 0 && ours() && set(found)) {
        taken = 0;
    }
}

// Puts the terminal in the wait's mode, if the wait is on and the program has
// the terminal. What to put back is read first, unless the mode is on it
// already (as after SIGSTOP, which no handler sees).
void takeup()
{
    if (inwait == 0 || !ours()) {
        return;
    }
    if (taken == 0 && ::tcgetattr(STDIN_FILENO, &found) != 0) {
        refusal = 1;
        return;
    }
    const termios waiting = waitingmode(found);
    if (set(waiting)) {
        taken = 1;
    } else if (taken == 0) {
        refusal = 1;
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
    inwait = 0;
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

    continued = 0;
    stopping = 1;
    mask(SIG_UNBLOCK, SIGCONT);
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    ::sigemptyset(&stop.sa_mask);
    struct sigaction mine {};
    ::sigaction(SIGTSTP, &stop, &mine);
    // Pending: SIGTSTP is blocked in its handler. Sent with kill, not raise:
    // the C library's raise blocks every signal around its own send, and a
    // SIGCONT that came then would be pending when the stop discards it.
    ::kill(::getpid(), SIGTSTP);
    if (continued != 0) {
        // Continued before the stop was sent: ignoring the signal discards
        // it.
        struct sigaction ignore = stop;
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGTSTP, &ignore, nullptr);
    } else {
        mask(SIG_UNBLOCK, SIGTSTP); // stopped here until SIGCONT
    }
    ::sigprocmask(SIG_SETMASK, &inhandler, nullptr);
    ::sigaction(SIGTSTP, &mine, nullptr);
    stopping = 0;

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
    if (stopping != 0) {
        continued = 1;
    } else {
        takeup();
    }
    errno = saved;
}

} // namespace

namespace platform {

waitmode::waitmode()
{
    assert(inwait == 0 && "one wait at a time");
    const sigset_t held = heldoff();
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &held, &before);
    eachending([this, &held](int signo) { install(signo, onending, SA_RESETHAND, held); });
    install(SIGTSTP, onstop, 0, held);
    install(SIGCONT, oncontinue, 0, held);
    refusal = 0;
    taken = 0;
    inwait = 1;
    takeup();
    // A signal that came meanwhile now takes effect, with the mode taken.
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

waitmode::~waitmode()
{
    const sigset_t held = heldoff();
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &held, &before);
    inwait = 0;
    putback();
    for (std::size_t signo = 0; signo < previous.size(); ++signo) {
        if (installed[signo]) {
            ::sigaction(static_cast<int>(signo), &previous[signo], nullptr);
        }
    }
    // A signal that came meanwhile now takes effect as it would have.
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

bool waitmode::refused()
{
    return refusal != 0;
}

void waitmode::install(int signo, void (*handler)(int), int flags, const sigset_t& held)
{
    struct sigaction action {};
    action.sa_handler = handler;
    // No handler runs inside another, and none can be stopped by SIGTTOU.
    action.sa_mask = held;
    action.sa_flags = flags;
    const auto at = static_cast<std::size_t>(signo);
    struct sigaction& old = previous.at(at);
    // Installed and asked for the old action in one call; the signals are
    // held off meanwhile, so that an ignored one, put back at once, never
    // reaches the handler.
    ::sigaction(signo, &action, &old);
    if (old.sa_handler == SIG_IGN && signo != SIGCONT) {
        ::sigaction(signo, &old, nullptr);
        return;
    }
    installed.at(at) = true;
}

} // namespace platform
