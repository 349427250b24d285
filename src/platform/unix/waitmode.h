#pragma once

// The terminal's mode during the key wait, and its way back.

#include <array>
#include <csignal>
#include <cstddef>

namespace platform {

// The terminal on standard input in the wait's mode, without echo and without
// line buffering, for as long as this lives and the program has the terminal,
// with handlers that put its settings back as found however the program ends
// or stops meanwhile: on every signal whose default action ends the program
// (SIGTERM, SIGHUP, SIGINT, SIGALRM, SIGSEGV, the real-time signals...),
// which then ends it as it would have, core dump and all; and on SIGTSTP,
// after which the wait's mode is taken up again once the program is
// continued. Signals that were ignored when the wait began stay ignored.
// SIGKILL and SIGSTOP have no handler, and cannot put the terminal back.
//
// The terminal is touched only while the program is in its foreground process
// group: a program started in the background takes the mode when it is
// brought to the foreground. There is one wait in a process: the handlers'
// state is the process's, and only one waitmode may live at a time.
class waitmode {
public:
    waitmode();
    ~waitmode();
    waitmode(const waitmode&) = delete;
    waitmode& operator=(const waitmode&) = delete;

    // Whether the terminal refused the wait's mode: then it still echoes and
    // gives whole lines, and the first read is all the wait can take.
    [[nodiscard]] static bool refused();

private:
    // Installs handler for signo, with held blocked while it runs, unless
    // signo is ignored.
    void install(int signo, void (*handler)(int), int flags, const sigset_t& held);

    // What each signal's action was before the wait, by its number, where
    // installed says the wait changed it. Not cleared beforehand: only those
    // installed are read.
    std::array<struct sigaction, NSIG> previous; // NOLINT(cppcoreguidelines-pro-type-member-init)
    std::array<bool, NSIG> installed{};
};

} // namespace platform
