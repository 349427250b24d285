#pragma once

// Whether a descriptor is a terminal: isatty's answer, from tcgetattr, which
// isatty calls itself, so that the program binds one of the two and not both.

#include <termios.h>

namespace platform {

inline bool isterminal(int fd)
{
    termios settings{};
    return ::tcgetattr(fd, &settings) == 0;
}

} // namespace platform
