// The platform layer on Windows: the system translates between its own code
// pages, and its console shows OEM text as it is.

#include "platform.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>

#include <conio.h>
#include <windows.h>

namespace platform {

void chartooem(const char* source, char* destination)
{
    ::CharToOemA(source, destination);
}

int writeout(const char* data, std::size_t size)
{
    // Through the C runtime's stdout, in text mode: each line end becomes
    // CR LF, as Windows programs write text.
    errno = 0;
    if (std::fwrite(data, 1, size, stdout) != size || std::fflush(stdout) != 0) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

void getkey()
{
    ::_getch();
}

} // namespace platform
