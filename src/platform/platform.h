#pragma once

// What the program needs of the platform it runs on. Each platform has a
// directory behind this header (unix/, win/), with a file for each duty
// (codepage.cpp, output.cpp, keywait.cpp), and the build picks it.

#include <chrono>
#include <cstddef>
#include <string>

namespace platform {

// The NUL-terminated text at source, up to its NUL, translated from the ANSI
// code page to the OEM code page of a Russian system: from Windows-1251, the
// code page the captions are stored in, to 866. The result is as long as the
// translation makes it.
std::string chartooem(const char* source);

// Writes code page 866 bytes to standard output: as they are to a file or a
// pipe, as the letters they stand for to a terminal or a console. Returns an
// empty text, or the system's reason the write failed, in UTF-8.
std::string writeout(const char* data, std::size_t size);

// Writes text, one line in UTF-8 (the program's words and a reason from
// writeout), to standard error as the device there reads it: as its letters
// to a terminal or a console; to a file or a pipe as it is on Linux, in the
// system's OEM code page with CR LF on Windows, as cmd's own messages are.
void writeerror(const std::string& text);

// Waits for one key press, without echo and without waiting for Enter. With
// standard input not a keyboard (a file, a pipe), one read ends the wait: a
// byte, or the end of input.
void getkey();

// How long the rest of a key, or of a paste, may take to come once its first
// bytes are in: a terminal sends the bytes of one key together, and a large
// paste in pieces close together.
constexpr std::chrono::milliseconds keyfollowup{30};

// Once a key is whole, what is already there behind it (a paste, a key held
// down) is taken too, while it keeps coming within keyfollowup, up to these
// bounds after the key, so that none of it is left for the shell. A single
// key ends the wait at once.
constexpr std::chrono::seconds pastetime{2};
constexpr std::size_t pastebytes = std::size_t{1} << 20;

} // namespace platform
