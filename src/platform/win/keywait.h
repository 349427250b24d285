#pragma once

// Reading keys from a Windows console.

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

} // namespace platform
