// The key wait on Windows: key presses read from the console as its input
// records, or one read of standard input when that is not a console.

#include "keywait.h"
#include "output.h"
#include "platform/platform.h"
#include "platform/waittiming.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>

#include <windows.h>

namespace {

// The console held for the wait, its mode as found, and how it is set: the
// control handler's thread reads them once it sees held, which is set after
// them and cleared before the main thread puts the mode back itself.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): one wait a process
HANDLE heldconsole = nullptr;
DWORD foundmode = 0;
platform::modesetter setmode = nullptr;
std::atomic<bool> held{false};
// The reason the mode could not be put back, which lasts until the next
// call.
platform::reasontext putbackfailure{};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// The wait's clock: the performance counter, in steps finer than a
// microsecond on every Windows since XP, where GetTickCount's 10 to 16 ms
// steps would not tell the 30 ms follow-up time apart.
class counterclock {
public:
    counterclock() { ::QueryPerformanceFrequency(&frequency); }

    [[nodiscard]] platform::waittiming::time now() const
    {
        LARGE_INTEGER count{};
        ::QueryPerformanceCounter(&count);
        // In whole seconds and the microseconds after them, so that nothing
        // overflows at any frequency.
        const long long seconds = count.QuadPart / frequency.QuadPart;
        const long long micro = count.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart;
        return platform::waittiming::time(std::chrono::duration_cast<platform::waittiming::time::duration>(
            std::chrono::seconds(seconds) + std::chrono::microseconds(micro)));
    }

private:
    LARGE_INTEGER frequency{};
};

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
    const counterclock clock;
    platform::waittiming timing;
    for (;;) {
        const std::chrono::milliseconds wait = timing.wait(clock.now());
        if (wait == platform::waittiming::over) {
            return;
        }
        if (keywaiting(console)) {
            timing.presses(clock.now(), takekeys(console));
            continue;
        }
        // What is already there is all: nothing is waited for.
        if (wait == std::chrono::milliseconds{0}) {
            return;
        }
        const DWORD time = wait == platform::waittiming::forever ? INFINITE : static_cast<DWORD>(wait.count());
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

bool holdconsole(HANDLE console, DWORD found, DWORD wanted, modesetter set)
{
    heldconsole = console;
    foundmode = found;
    setmode = set;
    held = true;
    // Without the handler the wait goes on: it is only what puts the mode
    // back on the ways out that do not come back here.
    ::SetConsoleCtrlHandler(consoleended, TRUE);
    if (set(console, wanted) != 0) {
        return true;
    }
    const DWORD refused = ::GetLastError();
    held = false;
    ::SetConsoleCtrlHandler(consoleended, FALSE);
    ::SetLastError(refused);
    return false;
}

bool releaseconsole()
{
    held = false;
    const bool putback = setmode(heldconsole, foundmode) != 0;
    const DWORD reason = ::GetLastError();
    ::SetConsoleCtrlHandler(consoleended, FALSE);
    ::SetLastError(reason);
    return putback;
}

BOOL WINAPI consoleended(DWORD /*event*/)
{
    // Every event ends the process once it is handed on, and none of them
    // is the wait's: the mode goes back for whatever reads the console next.
    if (held) {
        setmode(heldconsole, foundmode);
    }
    return FALSE;
}

void takeline(HANDLE console, consolereader read)
{
    std::array<wchar_t, 4096> chunk{};
    DWORD got = 0;
    while (read(console, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) != 0 && got > 0
           && chunk[std::min<std::size_t>(got, chunk.size()) - 1] != L'\n') {
    }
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
    // line after Enter (line input off), not echoed (echo off), and Ctrl+C a
    // key, not a signal (processed input off). The rest of the console's
    // modes stay as they are.
    const auto wanted = mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
    if (!holdconsole(input, mode, wanted)) {
        // The console is as it was found, and gives lines.
        takeline(input);
        return nullptr;
    }
    readkeys(input);
    return releaseconsole() ? nullptr : systemreason(::GetLastError(), putbackfailure);
}

} // namespace platform
