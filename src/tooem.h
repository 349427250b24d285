#pragma once

#include "text.h"

// Returns source translated from the ANSI code page to the OEM code page of
// a Russian system, Windows-1251 to 866, up to its first NUL byte. The input
// is left as it is. A lacking text, or one the heap has no room to translate,
// gives a lacking text.
text tooem(const text& source);
