#pragma once

// Writing to a Windows console, a file or a pipe, and the system's reasons
// for a failure, in buffers of fixed size: nothing is allocated.

#include <array>
#include <cstddef>

#include <windows.h>

namespace platform {

// What writes UTF-16 text to a console: WriteConsoleW, or a stand-in that a
// test gives.
using consolewriter = BOOL(WINAPI*)(HANDLE console, const VOID* text, DWORD size, LPDWORD written, LPVOID reserved);

// Writes all size units of text to console through write, going on from
// where each write stopped, as a console may take part of a text. Returns
// ERROR_SUCCESS, or the system's error code for the write that failed.
DWORD writewhole(HANDLE console, const wchar_t* text, DWORD size, consolewriter write = ::WriteConsoleW);

// Writes size bytes to a file or a pipe as a Windows program writes text,
// each line end as CR LF, going on from where each write stopped. Returns
// ERROR_SUCCESS or the system's error code.
DWORD writetext(HANDLE file, const char* data, std::size_t size);

// What looks up the system's text for an error code in a language (0: the
// system's own) into a buffer of room units: FormatMessageW, or a stand-in
// that a test gives. Returns the text's length, 0 when the system has no
// such text.
using messagelookup = DWORD (*)(DWORD code, DWORD language, wchar_t* into, DWORD room);

// How long a looked-up text may be, in UTF-16 units, and so what a reason
// needs in UTF-8, with its NUL.
constexpr DWORD messageroom = 256;
using reasontext = std::array<char, 3 * messageroom + 1>;

// The system's reason for a Windows error code, in UTF-8, into into, which
// it returns: in English, which every console can show, or where the system
// has no English text (a Russian Windows without the English language pack)
// in its own language; the line end and the full stop that the system adds
// are left off. "error N" where it has neither.
const char* reason(DWORD code, messagelookup look, reasontext& into);

// The same, from the system's own texts.
const char* systemreason(DWORD code, reasontext& into);

} // namespace platform
