#pragma once

// What the end-to-end tests share: the program's command lines, the checks
// that it waits and that a key ended the wait, the requests for bracketed
// paste a terminal was given, and named pipes.

#include "harness.h"

#include <string>
#include <vector>

namespace harness {

// The variable that preloads library into the program: under the emulator,
// for the emulated program alone, not for the machine's own shell that starts
// the emulator.
std::string preloading(const std::string& library);

// The program in the locale given (LC_ALL), or in the test's own.
commandline sumlists(const std::vector<std::string>& arguments = {}, const std::string& locale = "");

// Checks that what was typed ended the wait as a key does: the program exits
// with 0, the key is neither shown on the screen nor any of it left unread
// for the shell, and the terminal's settings are as the program found them.
void endedbythekey(terminalrun& run);

// That the program showed its lines and ended at once without a key, why
// says it should have, with no mode asked of the terminal and its settings
// as they were.
void endedwithoutthewait(terminalrun& run, const char* why);

// Types key, and checks that it ended the wait as a key does.
void keyendsthewait(terminalrun& run, const std::string& key);

// Checks that the program waits: the terminal's echo is off, and the
// program is still there a while later.
void waits(terminalrun& run);

// Sets O_NONBLOCK on standard input's open file, as a program that crashed
// can leave a terminal that it shares with the shell.
void nonblockinginput();

// The requests for bracketed paste in what the terminal was given, in order:
// 'h' for each one that asks for it, 'l' for each one that ends it.
std::string pasterequests(const std::string& received);

// Reads what the terminal is given until its requests are those expected,
// or the bound passes; the requests it was given.
std::string requestsonce(terminalrun& run, const std::string& expected);

// Fills the pipe whose writing end fd is, which it leaves non-blocking:
// what was written.
std::string fill(int fd);

// A named pipe, made by the test for standard input or output, and removed
// with this.
class namedpipe {
public:
    namedpipe();
    ~namedpipe();
    namedpipe(const namedpipe&) = delete;
    namedpipe& operator=(const namedpipe&) = delete;
    namedpipe(namedpipe&&) = delete;
    namedpipe& operator=(namedpipe&&) = delete;

    std::string path;
};

// Runs in the child: opens path on standard input. Read and write, so that
// the open does not wait for a writer.
void inputfrom(const std::string& path);

} // namespace harness
