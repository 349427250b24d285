// The key wait's signal handlers, and the actions they replace, put back.
//
// Linux is what is built and tested. What other POSIX systems lack or
// define otherwise (the real-time signals, SIGIO's default action) is
// guarded, so that the file at least compiles there.
//
// Everything here that a handler calls is async-signal-safe: sigaction,
// sigprocmask, getpid, kill, raise, clock_gettime, and the C library's
// SIGRTMIN and SIGRTMAX.
//
// Each handler is installed by one sigaction call, which returns the action
// it replaces; where that was someone else's, it goes back at once. The
// handlers run on a signal stack of their own, so that they run also when
// the program's stack has overflowed. After the wait the stop and continue
// actions go back; the handlers of the ending signals stay, with nothing
// left to do but end the program as the default action does, which saves
// the program a call for each of them on its way from the key to its end.

#include "signals.h"

#include "now.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <iterator>
#include <limits>

#include <unistd.h>

namespace {

// The signals whose default action ends the program (signal(7)), some of
// them with a core dump, but for SIGKILL, which no handler sees. The
// real-time signals come on top, their numbers known only at run time.
constexpr int endingsignals[] = {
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
// The signals that stop the program, which the wait handles alike, and the
// one that continues it.
constexpr int stopsignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int jobcontrol[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};

// Calls f with each signal that ends the program by default.
template <typename function>
void eachending(function f)
{
    for (const int signo : endingsignals) {
        f(signo);
    }
#ifdef SIGRTMIN
    const int last = SIGRTMAX;
    for (int signo = SIGRTMIN; signo <= last; ++signo) {
        f(signo);
    }
#endif
}

// Whether a signal is one of job control's, whose action goes back after
// the wait.
bool isjobcontrol(int signo)
{
    return std::any_of(std::begin(jobcontrol), std::end(jobcontrol), [signo](int each) { return each == signo; });
}

// What the handlers call once the wait is over: nothing.
void nothing() {}

// A signal's action before the wait changed it.
struct savedaction {
    int signo;
    struct sigaction action;
};

// The handlers' stack: room for a handler's work and the lazy binding of
// the C library's functions it calls, which saves the processor's whole
// state, several KiB on a processor with wide vector registers. Not
// SIGSTKSZ, which is no constant in glibc 2.34 and later. Its pages are
// the system's only once a signal comes.
constexpr std::size_t handlerstacksize = std::size_t{64} * 1024;

// What the handlers know. It lives at file scope because the handlers can
// reach nothing else; it is changed only with the held signals blocked, and
// every handler runs with them blocked, so each finds it as the one before
// it left it; but for the stop handler, which lets SIGCONT's in while the
// program is stopped, and reads what that one sets.
struct handlerstate {
    platform::signals::actions calls;
    // Whether the stop handler runs, and whether a SIGCONT came meanwhile.
    volatile std::sig_atomic_t stopping;
    volatile std::sig_atomic_t continued;
    // The held signals, made once.
    sigset_t heldset;
    int heldmade;
    // The job control actions the handlers replaced, to be put back after
    // the wait: count of them, in previous. The ending signals' are not
    // kept: their handlers stay.
    std::array<savedaction, std::size(jobcontrol)> previous;
    std::size_t count;
    alignas(16) char handlerstack[handlerstacksize];
};

handlerstate handling{}; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): the handlers' only way in

// A signal that ends the program: the terminal is put back (during the wait),
// then the program ends by the same signal, with a core dump where its
// default action makes one. The handler was reset to the default on entry
// and the signal is blocked while it runs, so the signal raised here takes
// effect as the handler returns.
void onending(int signo)
{
    const int saved = errno;
    handling.calls.ending();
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

// SIGTSTP, SIGTTIN and SIGTTOU: the terminal is put back and the program
// stops by the same signal, as the default action would (the shell says why
// it stopped), then takes the wait's mode up again. The kernel sends SIGTTIN
// to a read of the terminal in the background, after bg: stopped then, the
// read is taken up again in the foreground.
//
// A stop signal, once sent, discards a SIGCONT that is pending, even a
// blocked one; and a SIGCONT discards a pending stop signal. So SIGCONT is
// let in before the stop is sent: one that came before it has been handled
// by then, and the stop is dropped; one that comes after it discards the
// stop, or continues the program once it is stopped. Either way the program
// is not left stopped after a SIGCONT, but for one that the system is still
// delivering in the instant the stop is sent, which it discards.
void onstop(int signo)
{
    const int saved = errno;
    handling.calls.stopping();
    sigset_t inhandler;
    ::sigprocmask(SIG_SETMASK, nullptr, &inhandler);

    handling.continued = 0;
    handling.stopping = 1;
    mask(SIG_UNBLOCK, SIGCONT);
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    ::sigemptyset(&stop.sa_mask);
    struct sigaction mine {};
    const auto stoppedat = platform::now();
    if (::sigaction(signo, &stop, &mine) == 0) {
        // Pending: the signal is blocked in its handler. Sent with kill, not
        // raise: the C library's raise blocks every signal around its own
        // send, and a SIGCONT that came then would be pending when the stop
        // discards it.
        ::kill(::getpid(), signo);
        if (handling.continued != 0) {
            // Continued before the stop was sent: ignoring the signal
            // discards it.
            struct sigaction ignore = stop;
            ignore.sa_handler = SIG_IGN;
            ::sigaction(signo, &ignore, nullptr);
        } else {
            mask(SIG_UNBLOCK, signo); // stopped here until SIGCONT
        }
        ::sigprocmask(SIG_SETMASK, &inhandler, nullptr);
        ::sigaction(signo, &mine, nullptr);
    }
    handling.stopping = 0;
    // The time stopped, which the wait's clock leaves out, up to what the
    // count holds (24 days).
    const auto stopped = std::chrono::duration_cast<std::chrono::milliseconds>(platform::now() - stoppedat).count();
    const auto room = std::numeric_limits<std::sig_atomic_t>::max() - platform::stoppedms;
    platform::stoppedms = platform::stoppedms + static_cast<std::sig_atomic_t>(stopped < room ? stopped : room);

    // Also when the system discarded the stop, as it does in an orphaned
    // process group, where no SIGCONT comes.
    handling.calls.continued();
    errno = saved;
}

// SIGCONT: after a stop, or from bg or fg. Inside the stop handler it only
// says that it came: that handler goes on itself.
void oncontinue(int /*signo*/)
{
    const int saved = errno;
    if (handling.stopping != 0) {
        handling.continued = 1;
    } else {
        handling.calls.continued();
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
// for a job control signal saves the action it replaces. A signal with an
// action of someone else's is left as it is, and so is one the system
// refuses a handler for (as valgrind refuses one of its own).
void installone(int signo, void (*handler)(int), int flags)
{
    struct sigaction action {};
    action.sa_handler = handler;
    // No handler runs inside another, and none can be stopped by SIGTTOU.
    action.sa_mask = handling.heldset;
    action.sa_flags = flags | SA_ONSTACK;
    struct sigaction found {};
    if (::sigaction(signo, &action, &found) != 0) {
        return;
    }
    if (signo != SIGCONT && !isdefault(found) && found.sa_handler != handler) {
        // Someone else's, theirs again: the signals are held off by the
        // caller, so none came meanwhile.
        ::sigaction(signo, &found, nullptr);
        return;
    }
    if (isjobcontrol(signo) && handling.count < handling.previous.size()) {
        handling.previous[handling.count++] = {signo, found};
    }
}

} // namespace

namespace platform::signals {

const sigset_t& held()
{
    if (handling.heldmade == 0) {
        // Every signal that ends the program, the job control ones and
        // SIGTTOU: all of them but those whose default action is to ignore
        // the signal or to stop the program from reading the terminal, and
        // SIGKILL and SIGSTOP, which no mask holds. Made from the full set,
        // four calls, rather than added a signal at a time.
        ::sigfillset(&handling.heldset);
        for (const int signo : {SIGCHLD, SIGURG, SIGWINCH, SIGTTIN}) {
            ::sigdelset(&handling.heldset, signo);
        }
        handling.heldmade = 1;
    }
    return handling.heldset;
}

void install(const actions& calls)
{
    handling.calls = calls;
    held();
    handling.count = 0;
    // The handlers' own stack, unless the program has one already (a
    // sanitizer's runtime, say), which its own handlers need; it stays with
    // the handlers that stay after the wait.
    stack_t own{};
    own.ss_sp = handling.handlerstack;
    own.ss_size = sizeof handling.handlerstack;
    stack_t found{};
    if (::sigaltstack(&own, &found) == 0 && (found.ss_flags & SS_DISABLE) == 0) {
        ::sigaltstack(&found, nullptr);
    }
    eachending([](int signo) { installone(signo, onending, SA_RESETHAND); });
    for (const int signo : stopsignals) {
        installone(signo, onstop, 0);
    }
    installone(SIGCONT, oncontinue, 0);
}

void disarm()
{
    for (std::size_t at = 0; at < handling.count; ++at) {
        ::sigaction(handling.previous[at].signo, &handling.previous[at].action, nullptr);
    }
    handling.count = 0;
    handling.calls = {nothing, nothing, nothing};
}

} // namespace platform::signals
