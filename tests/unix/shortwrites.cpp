// Preloaded into a program under test: its writes to standard output take at
// most a few bytes each, as a terminal, a socket or a file short of room
// takes them, so that every longer write is a partial one.

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

// The C library's own parameter names, which its declaration gives.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" ssize_t write(int __fd, const void* __buf, std::size_t __n)
{
    constexpr std::size_t most = 7;
    return ::syscall(SYS_write, __fd, __buf, __fd == STDOUT_FILENO ? std::min(__n, most) : __n);
}
// NOLINTEND(bugprone-reserved-identifier)
