// Preloaded into a program under test: its writes to standard output take
// nothing and say so, returning 0, as a device that accepts no more may.

#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

// The C library's own parameter names, which its declaration gives.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" ssize_t write(int __fd, const void* __buf, std::size_t __n)
{
    return __fd == STDOUT_FILENO ? 0 : ::syscall(SYS_write, __fd, __buf, __n);
}
// NOLINTEND(bugprone-reserved-identifier)
