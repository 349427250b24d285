#pragma once

// Writing to a Windows console.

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

} // namespace platform
