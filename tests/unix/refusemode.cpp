// Preloaded into a program under test: every tcsetattr fails, as on a
// terminal that refuses to change its mode, so that the program's wait gets
// whole lines, echoed, as the terminal was.

#include <cerrno>

#include <termios.h>

// The C library's own parameter names, which its declaration gives.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" int tcsetattr(int /*__fd*/, int /*__optional_actions*/, const struct termios* /*__termios_p*/)
{
    errno = EIO;
    return -1;
}
// NOLINTEND(bugprone-reserved-identifier)
