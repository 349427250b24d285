#pragma once

// The terminal on standard input during the key wait: in the wait's mode,
// without echo and without line buffering, with bracketed paste asked for
// where wanted, whenever the wait is on and the program has the terminal,
// and as found otherwise.
//
// There is one wait in a process, and its state is the process's. Every
// function here is async-signal-safe, for the wait's signal handlers, and is
// called with those signals blocked: no call runs inside another.

namespace platform::terminalmode {

// Whether the terminal on standard input is the program's controlling
// terminal. Where it is not (setsid, su -c), nothing tells whether a shell
// reads it too, and the wait does not touch it.
bool controlling();

// The wait begins: the mode is taken now, if the program has the terminal.
// bracketedpaste: whether to ask the terminal to mark a paste's start and end
// while the mode is on.
void begin(bool bracketedpaste);

// The wait ends: the terminal is put back as found. False when its settings
// could not be put back.
bool end();

// Puts the terminal back as found, and ends bracketed paste, for a stop.
void putback();

// Takes the wait's mode up again, if the wait is on and the program has the
// terminal: after a continue.
void takeup();

// Whether the terminal refused the wait's mode: then it still echoes and
// gives whole lines, and the first read is all the wait can take.
bool refused();

} // namespace platform::terminalmode
