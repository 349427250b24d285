#pragma once

// The code pages of the Windows program's text.

#include <cstddef>
#include <string>

#include <windows.h>

namespace platform {

// The captions are stored in Windows-1251, and what the program writes is
// in 866, the OEM code page of a Russian system, on every system.
constexpr UINT storedcodepage = 1251;
constexpr UINT oemcodepage = 866;

// Text of size bytes (at least one, at most INT_MAX) in code page from, as
// UTF-16, its length asked for first. Empty when the system cannot decode
// it, with its reason for GetLastError.
std::wstring widened(UINT from, const char* source, int size);

// UTF-16 text in code page to (866, CP_UTF8, CP_OEMCP), its length asked
// for first. Empty when the system cannot encode it, or text is empty.
std::string narrowed(UINT to, const std::wstring& text);

// Windows-1251 text of size bytes in code page 866, through UTF-16, each
// length asked for first, so that none is assumed: a character that 866
// lacks comes out as the system's nearest one, or '?'. Empty if the system
// cannot translate between the two.
std::string storedtooem(const char* source, std::size_t size);

} // namespace platform
