// Preloaded into a program under test: tcsetattr sets the terminal's
// settings the first time, and fails every time after, as a terminal that
// goes bad during the wait, so that the program cannot put them back.

#include <cerrno>

#include <dlfcn.h>
#include <termios.h>

// The C library's own parameter names, which its declaration gives.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" int tcsetattr(int __fd, int __optional_actions, const struct termios* __termios_p)
{
    static int calls = 0;
    if (calls++ > 0) {
        errno = EIO;
        return -1;
    }
    using function = int (*)(int, int, const struct termios*);
    const auto next = reinterpret_cast<function>(::dlsym(RTLD_NEXT, "tcsetattr"));
    return next(__fd, __optional_actions, __termios_p);
}
// NOLINTEND(bugprone-reserved-identifier)
