#pragma once

// The code pages of the Windows program's text, converted a piece at a time
// in buffers of the caller's: nothing is allocated.

#include <cstddef>

#include <windows.h>

namespace platform {

// The captions are stored in Windows-1251, and what the program writes is
// in 866, the OEM code page of a Russian system, on every system.
constexpr UINT storedcodepage = 1251;
constexpr UINT oemcodepage = 866;

// Both are single-byte code pages: one UTF-16 unit for each byte, and one
// byte for each unit, so that a piece of their text may end anywhere.
// How many bytes of them are converted at a time.
constexpr std::size_t piece = 256;

// Text of size bytes in code page from, as UTF-16 into a buffer of room
// units. Returns how many units it made, 0 when the system cannot decode it
// (its reason for GetLastError) or it does not fit, or size is 0.
int widened(UINT from, const char* source, int size, wchar_t* into, int room);

// Windows-1251 text of size bytes as code page 866 into destination, which
// has room for size bytes, through UTF-16: a character that 866 lacks comes
// out as the system's nearest one, or '?'. Returns how many bytes it wrote:
// fewer than size only when the system cannot translate between the two.
std::size_t storedtooem(const char* source, std::size_t size, char* destination);

} // namespace platform
