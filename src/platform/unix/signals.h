#pragma once

// The key wait's signal handlers: what the program does on a signal that
// would end it or stop it while it waits, so that the terminal is put back
// first.

#include <csignal>

namespace platform::signals {

// What the handlers call. Each is async-signal-safe, and runs with every
// handled signal blocked.
struct actions {
    // Before a signal ends the program.
    void (*ending)();
    // Before SIGTSTP, SIGTTIN or SIGTTOU stops the program.
    void (*stopping)();
    // After the program is continued (SIGCONT), once stopped or not.
    void (*continued)();
};

// The signals the handlers run with held off, and that are held off while
// the wait's state changes: every handled signal but SIGTTIN, which stops a
// read from the terminal in the background, and not those whose default
// action is to ignore them (SIGCHLD, SIGURG, SIGWINCH). With SIGTTOU
// blocked, a tcsetattr or a write made just as the shell takes the terminal
// away (after SIGSTOP, say) is allowed instead of stopping the program with
// SIGTERM held off, where kill %1 could not end it.
const sigset_t& held();

// Installs the handlers, with the held signals blocked by the caller: on
// every signal whose default action ends the program (SIGTERM, SIGHUP,
// SIGINT, SIGALRM, SIGSEGV, the real-time signals...), which then ends it as
// it would have, core dump and all; on SIGTSTP, SIGTTIN and SIGTTOU, which
// then stop it as they would have; and on SIGCONT. A signal that was ignored
// or had a handler of someone else's keeps it, but for SIGCONT, which the
// wait needs. The handlers run on a stack of their own, where the program
// has no other signal stack: a stack overflow still ends the program by its
// SIGSEGV after the terminal is put back.
void install(const actions& calls);

// Ends the wait's handling, with the held signals blocked by the caller: the
// stop and continue actions the handlers replaced go back; the handlers of
// the ending signals stay, and their signal stack with them, but only end
// the program as the default action does: the terminal is no longer the
// wait's.
void disarm();

} // namespace platform::signals
