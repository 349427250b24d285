// The code pages on Windows: the system translates between its own.

#include "platform/platform.h"

#include <windows.h>

namespace platform {

void chartooem(const char* source, char* destination)
{
    ::CharToOemA(source, destination);
}

} // namespace platform
