#pragma once

// What the program needs of the platform it runs on. Each platform has a
// directory behind this header (unix/, win/), with a file for each duty
// (codepage.cpp, output.cpp, keywait.cpp), and the build picks it.

#include <cstddef>
#include <string_view>

namespace platform {

// The NUL-terminated text at source, up to its NUL, translated from the ANSI
// code page to the OEM code page of a Russian system, from Windows-1251, the
// code page the captions are stored in, to 866, into destination, with its
// NUL: one byte out for each byte in, so that destination needs room for
// source's length and the NUL.
void chartooem(const char* source, char* destination);

// Writes code page 866 bytes to standard output: as they are to a file or a
// pipe, as the letters they stand for to a terminal or a console. Returns
// null, or the system's reason the write failed, in UTF-8 (ENOMEM's where
// the conversion for a terminal had no memory), which lasts until the next
// call.
const char* writeout(const char* data, std::size_t size);

// Writes line, in UTF-8 (the program's words and a reason from writeout or
// getkey), to standard error as the device there reads it: as its letters
// to a terminal or a console; to a file or a pipe as it is on Linux, in the
// system's OEM code page with CR LF on Windows, as cmd's own messages are.
void writeerror(std::string_view line);

// Waits for one key press, without echo and without waiting for Enter, and
// takes what comes with it (pastelimits.h). With standard input not a
// keyboard (a file, a pipe), one read ends the wait: a byte, or the end of
// input. Returns null, or, when the terminal's settings (a console's modes)
// could not be put back as they were found, the system's reason, in UTF-8,
// which lasts until the next call.
const char* getkey();

} // namespace platform
