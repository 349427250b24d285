#pragma once

// The terminal's mode during the key wait, and its way back.

namespace platform {

// The terminal on standard input in the wait's mode, without echo and without
// line buffering, and with bracketed paste asked for where wanted, for as long
// as this lives and the program has the terminal, with handlers that put its
// settings back as found, and end bracketed paste, however the program ends or
// stops meanwhile: on every signal whose default action ends the program
// (SIGTERM, SIGHUP, SIGINT, SIGALRM, SIGSEGV, the real-time signals...),
// which then ends it as it would have, core dump and all; and on SIGTSTP,
// after which the wait's mode is taken up again once the program is
// continued. A signal that was ignored or had a handler of someone else's
// when the wait began keeps it, but for SIGCONT, which the wait needs.
// SIGKILL and SIGSTOP have no handler, and cannot put the terminal back.
//
// The terminal is touched only while the program is in its foreground process
// group: a program started in the background takes the mode when it is
// brought to the foreground. There is one wait in a process: its state is the
// process's, and only one waitmode may live at a time.
class waitmode {
public:
    // bracketedpaste: whether to ask the terminal to mark a paste's start and
    // end while the mode is on.
    explicit waitmode(bool bracketedpaste);
    ~waitmode();
    waitmode(const waitmode&) = delete;
    waitmode& operator=(const waitmode&) = delete;
    waitmode(waitmode&&) = delete;
    waitmode& operator=(waitmode&&) = delete;

    // Whether the terminal refused the wait's mode: then it still echoes and
    // gives whole lines, and the first read is all the wait can take.
    [[nodiscard]] static bool refused();
};

} // namespace platform
