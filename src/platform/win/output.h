#pragma once

// Writing to a Windows console, and the system's reasons for a failure.

#include <cstddef>
#include <string>

#include <windows.h>

namespace platform {

// What writes UTF-16 text to a console: WriteConsoleW, or a stand-in that a
// test gives.
using consolewriter = BOOL(WINAPI*)(HANDLE console, const VOID* text, DWORD size, LPDWORD written, LPVOID reserved);

// Writes all of text to console through write, going on from where each
// write stopped, as a console may take part of a text. Returns an empty
// text, or the system's reason the write failed, in UTF-8.
std::string writewhole(HANDLE console, const std::wstring& text, consolewriter write = ::WriteConsoleW);

// What looks up the system's text for an error code in a language (0: the
// system's own): FormatMessageW, or a stand-in that a test gives. Nothing
// when the system has no such text.
using messagelookup = std::wstring (*)(DWORD code, DWORD language);

// The system's reason for a Windows error code, in UTF-8: in English, which
// every console can show, or where the system has no English text (a
// Russian Windows without the English language pack) in its own language;
// the line end and the full stop that the system adds are left off. "error
// N" where it has neither.
std::string reason(DWORD code, messagelookup look);

// The same, from the system's own texts.
std::string systemreason(DWORD code);

// Writes code page 866 bytes to standard output, as writeout does, and
// returns an empty text or the reason.
std::string writeouttext(const char* data, std::size_t size);

} // namespace platform
