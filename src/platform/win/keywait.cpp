// The key wait on Windows: the runtime library's console input.

#include "platform/platform.h"

#include <conio.h>

namespace platform {

void getkey()
{
    ::_getch();
}

} // namespace platform
