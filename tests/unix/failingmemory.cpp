// Preloaded into a program under test: its allocations through malloc,
// calloc and realloc (the C library's own included) are counted, and the
// one SUMLISTS_FAILAT names (1 for the first) fails, as when memory has run
// out; with SUMLISTS_FAILLASTING set, every one from then on fails too.
// With SUMLISTS_ALLOCATIONS naming a file, the count is written there when
// the program exits.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

// glibc's own allocator, which these stand in front of.
extern "C" void* __libc_malloc(std::size_t size);                // NOLINT(bugprone-reserved-identifier)
extern "C" void* __libc_calloc(std::size_t n, std::size_t size); // NOLINT(bugprone-reserved-identifier)
extern "C" void* __libc_realloc(void* memory, std::size_t size); // NOLINT(bugprone-reserved-identifier)

namespace {

unsigned long counted = 0;

// Whether this allocation fails: read from the environment each time, which
// allocates nothing.
bool fails()
{
    ++counted;
    const char* at = std::getenv("SUMLISTS_FAILAT");
    if (at == nullptr) {
        return false;
    }
    const unsigned long failat = std::strtoul(at, nullptr, 10);
    const bool lasting = std::getenv("SUMLISTS_FAILLASTING") != nullptr;
    if (counted == failat || (lasting && failat != 0 && counted > failat)) {
        errno = ENOMEM;
        return true;
    }
    return false;
}

// Writes the count at exit, without stdio, which would allocate.
__attribute__((destructor)) void writecount()
{
    const char* path = std::getenv("SUMLISTS_ALLOCATIONS");
    if (path == nullptr) {
        return;
    }
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        return;
    }
    char digits[24];
    const int length = std::snprintf(digits, sizeof digits, "%lu\n", counted);
    // A count not written is missed by the test that reads it: there is
    // nowhere else to say so.
    if (length > 0 && ::write(fd, digits, static_cast<std::size_t>(length)) < 0) {
        ::close(fd);
        return;
    }
    ::close(fd);
}

} // namespace

// The C library's own parameter names, which its declarations give.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" void* malloc(std::size_t __size)
{
    return fails() ? nullptr : __libc_malloc(__size);
}

extern "C" void* calloc(std::size_t __nmemb, std::size_t __size)
{
    return fails() ? nullptr : __libc_calloc(__nmemb, __size);
}

extern "C" void* realloc(void* __ptr, std::size_t __size)
{
    return fails() ? nullptr : __libc_realloc(__ptr, __size);
}
// NOLINTEND(bugprone-reserved-identifier)
