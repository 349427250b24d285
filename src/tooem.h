#pragma once

#include <string>

// Returns text translated byte by byte from the system's ANSI code page to its
// OEM code page, up to its first NUL byte. The input is left as it is.
std::string tooem(const std::string& text);
