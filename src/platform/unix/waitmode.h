#pragma once

// The key wait's hold on the terminal: its mode (terminalmode.h) and the
// signal handlers that put it back (signals.h), for as long as this lives.

namespace platform {

// The terminal on standard input in the wait's mode for as long as this
// lives and the program has the terminal, and put back as found however the
// program ends or stops meanwhile: when this ends; on every signal whose
// default action ends the program, which then ends it as it would have; and
// on SIGTSTP, SIGTTIN and SIGTTOU, after which the wait's mode is taken up
// again once the program is continued. SIGKILL and SIGSTOP have no handler, and cannot put the
// terminal back.
//
// The terminal is touched only while the program is in its foreground process
// group: a program started in the background takes the mode when it is
// brought to the foreground. There is one wait in a process: only one
// waitmode may live at a time.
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

    // Puts the terminal and the handlers back now, not when this ends. False,
    // with errno set, when the terminal's settings could not be put back.
    bool release();

private:
    bool holding = true;
};

} // namespace platform
