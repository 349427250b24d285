#pragma once

// Reading keys from a Windows console, and the hold on its input mode
// during the wait.

#include <cstddef>

#include <windows.h>

namespace platform {

// Whether an input record is a key's press that ends the wait: one with a
// character or a key code, as Escape, the function keys, Home and the arrows
// have. Not its release, nor a modifier key or a lock pressed alone, which
// the runtime's _getch does not return either; nor any other event.
bool keypress(const INPUT_RECORD& record);

// How many of count records are key presses that end the wait, whether
// their releases come with them or not.
std::size_t keypresses(const INPUT_RECORD* records, std::size_t count);

// What sets a console's mode: SetConsoleMode, or a stand-in that a test
// gives.
using modesetter = BOOL(WINAPI*)(HANDLE console, DWORD mode);

// Sets console's input mode to the wait's through set, once consoleended is
// in place to put the mode found back should the process end by a console
// event meanwhile. Returns whether the console took the wait's mode; where
// it did not, its mode is as found, and nothing is held.
bool holdconsole(HANDLE console, DWORD found, DWORD wanted, modesetter set = ::SetConsoleMode);

// Puts the mode found back, and ends the hold. Returns whether the console
// took it, with the system's reason for GetLastError where it did not.
bool releaseconsole();

// The console control handler, which the system runs on a thread of its
// own: on Ctrl+Break, when the console is closed, at logoff and shutdown
// (and on a Ctrl+C that another program raises, as a key press is none
// during the wait), it puts the mode found back while the console is held,
// and nothing else, and hands the event on, to the system's own handler
// that ends the process: it returns FALSE.
BOOL WINAPI consoleended(DWORD event);

// What reads a console as lines: ReadConsoleW, or a stand-in that a test
// gives.
using consolereader = BOOL(WINAPI*)(HANDLE console, LPVOID text, DWORD room, LPDWORD got, LPVOID control);

// The wait in a console that refused the wait's mode, and so gives whole
// lines: the first is the key, all of it, however long, read until its line
// end, or until a read fails or gives nothing.
void takeline(HANDLE console, consolereader read = ::ReadConsoleW);

} // namespace platform
