// Preloaded into a program under test: its writes to standard output take at
// most a few bytes each, as a terminal, a socket or a file short of room
// takes them, so that every longer write is a partial one.

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

extern "C" ssize_t write(int fd, const void* data, std::size_t size)
{
    constexpr std::size_t most = 7;
    return ::syscall(SYS_write, fd, data, fd == STDOUT_FILENO ? std::min(size, most) : size);
}
