// The key wait's terminal mode, put back on every way out: when the wait
// ends, and from signal handlers when a signal ends or stops the program.

#include "waitmode.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>

#include <termios.h>
#include <unistd.h>

namespace {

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

} // namespace

namespace platform {

waitmode::waitmode(const termios& foundnow, const termios& waitingmode)
{
    static_assert(ending.size() + jobcontrol.size() == handled);
    found = foundnow;
    waiting = waitingmode;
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

waitmode::~waitmode()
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

void waitmode::install(int signo, void (*handler)(int), int flags)
{
    struct sigaction old {};
    ::sigaction(signo, nullptr, &old);
    if (old.sa_handler == SIG_IGN && signo != SIGCONT) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = handler;
    // No handler runs inside another, so each finds the terminal as the one
    // before it left it; only SIGCONT comes through while stopped.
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

} // namespace platform
