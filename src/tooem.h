#pragma once

#include <string>

// Returns text translated from the ANSI code page to the OEM code page of a
// Russian system, Windows-1251 to 866, up to its first NUL byte. The input is
// left as it is.
std::string tooem(const std::string& text);
