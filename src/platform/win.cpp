// The platform layer on Windows: the system translates between its own code
// pages, and its console shows OEM text as it is.

#include "platform.h"

#include <iostream>

#include <conio.h>
#include <windows.h>

namespace platform {

void chartooem(const char* source, char* destination)
{
    ::CharToOemA(source, destination);
}

console::console() = default;

console::~console()
{
    std::cout.flush();
}

void getkey()
{
    ::_getch();
}

} // namespace platform
