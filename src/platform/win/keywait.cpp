// The key wait on Windows: key presses read from the console as its input
// records, or one read of standard input when that is not a console.

#include "keywait.h"
#include "output.h"
#include "platform/platform.h"
#include "platform/waittiming.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include <windows.h>

namespace {

using clock = std::chrono::steady_clock;

// Whether a key press waits in the console's input. Whatever comes before it
// (the release of a key, modifiers alone, focus and mouse events) is taken
// out of its way, as nothing that reads the console after the program wants
// it.
bool keywaiting(HANDLE console)
{
    INPUT_RECORD record{};
    DWORD count = 0;
    while (::PeekConsoleInputW(console, &record, 1, &count) != 0 && count == 1) {
        if (platform::keypress(record)) {
            return true;
        }
        ::ReadConsoleInputW(console, &record, 1, &count);
    }
    return false;
}

// Takes the input that is already there, many records a call: each call is
// a round trip to the console. Returns the key presses taken.
std::size_t takekeys(HANDLE console)
{
    std::array<INPUT_RECORD, 512> records{};
    DWORD count = 0;
    if (::ReadConsoleInputW(console, records.data(), static_cast<DWORD>(records.size()), &count) == 0) {
        return 0;
    }
    return platform::keypresses(records.data(), count);
}

// Reads key presses from the console as UTF-16 records, whatever its input
// code page, for as long as the wait's timing says: the key, and what comes
// with it (the rest of a paste), so that none of it reaches the shell.
void readkeys(HANDLE console)
{
    platform::waittiming timing;
    for (;;) {
        const std::optional<std::chrono::milliseconds> wait = timing.wait(clock::now());
        if (!wait) {
            return;
        }
        if (keywaiting(console)) {
            timing.presses(clock::now(), takekeys(console));
            continue;
        }
        // What is already there is all: nothing is waited for.
        if (*wait == std::chrono::milliseconds{0}) {
            return;
        }
        const DWORD time = *wait == platform::waittiming::forever ? INFINITE : static_cast<DWORD>(wait->count());
        if (::WaitForSingleObject(console, time) != WAIT_OBJECT_0) {
            return;
        }
    }
}

} // namespace

namespace platform {

bool keypress(const INPUT_RECORD& record)
{
    if (record.EventType != KEY_EVENT || record.Event.KeyEvent.bKeyDown == FALSE) {
        return false;
    }
    switch (record.Event.KeyEvent.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
        return false;
    default:
        return record.Event.KeyEvent.wVirtualKeyCode != 0 || record.Event.KeyEvent.uChar.UnicodeChar != 0;
    }
}

std::size_t keypresses(const INPUT_RECORD* records, std::size_t count)
{
    return static_cast<std::size_t>(std::count_if(records, records + count, keypress));
}

const char* getkey()
{
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (::GetConsoleMode(input, &mode) == 0) {
        // A file, NUL or a pipe, as cmd's pause takes them: one read ends the
        // wait, a byte or the end of input, or an error such as no handle.
        char byte = 0;
        DWORD got = 0;
        ::ReadFile(input, &byte, 1, &got, nullptr);
        return nullptr;
    }
    // As the runtime's _getch reads a key: each key as it is pressed, not a
    // line after Enter, not echoed, and Ctrl+C a key, not a signal. The rest
    // of the console's modes stay as they are.
    ::SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT));
    readkeys(input);
    if (::SetConsoleMode(input, mode) != 0) {
        return nullptr;
    }
    // The reason lasts until the next call.
    static std::string said;
    said = systemreason(::GetLastError());
    return said.c_str();
}

} // namespace platform
