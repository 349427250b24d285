// The key wait on Windows: the runtime library's console input, or one read of
// standard input when that is not a console.

#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>

#include <conio.h>
#include <windows.h>

namespace {

// A key's press, not its release nor any other event.
bool keypress(const INPUT_RECORD& record)
{
    return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown != FALSE;
}

// Whether a key press waits in the console's input. Whatever comes before it
// (the release of a key, focus and mouse events) is taken out of its way, as
// nothing that reads the console after the program wants it.
bool keywaiting(HANDLE console)
{
    INPUT_RECORD record{};
    DWORD count = 0;
    while (::PeekConsoleInputW(console, &record, 1, &count) != 0 && count == 1) {
        if (keypress(record)) {
            return true;
        }
        ::ReadConsoleInputW(console, &record, 1, &count);
    }
    return false;
}

// Takes the input that is already there, up to limit key presses, many
// records a call: each call is a round trip to the console. Returns the key
// presses taken.
std::size_t takekeys(HANDLE console, std::size_t limit)
{
    std::array<INPUT_RECORD, 512> records{};
    DWORD count = 0;
    if (::PeekConsoleInputW(console, records.data(), static_cast<DWORD>(records.size()), &count) == 0) {
        return 0;
    }
    DWORD take = 0;
    std::size_t presses = 0;
    for (; take < count && presses < limit; ++take) {
        presses += keypress(records[take]) ? 1 : 0;
    }
    ::ReadConsoleInputW(console, records.data(), take, &count);
    return presses;
}

// Takes what came with the key, if anything is already there behind it (the
// rest of a paste): for as long as more keeps coming within the key's
// follow-up time, within the paste's bounds, so that none of it reaches the
// shell.
void takepaste(HANDLE console)
{
    if (!keywaiting(console)) {
        return;
    }
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + platform::pastetime;
    std::size_t taken = 0;
    while (taken < platform::pastebytes) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now());
        if (left <= std::chrono::milliseconds{0}) {
            return;
        }
        if (keywaiting(console)) {
            taken += takekeys(console, platform::pastebytes - taken);
            continue;
        }
        const auto wait = std::min(left, platform::keyfollowup);
        if (::WaitForSingleObject(console, static_cast<DWORD>(wait.count())) != WAIT_OBJECT_0) {
            return;
        }
    }
}

} // namespace

namespace platform {

void getkey()
{
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (::GetConsoleMode(input, &mode) == 0) {
        // A file, NUL or a pipe, as cmd's pause takes them: one read ends the
        // wait, a byte or the end of input, or an error such as no handle.
        char byte = 0;
        DWORD got = 0;
        ::ReadFile(input, &byte, 1, &got, nullptr);
        return;
    }
    ::_getch();
    takepaste(input);
}

} // namespace platform
