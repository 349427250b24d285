// Preloaded into a program under test: its first read of a terminal
// overflows the stack, as a wait whose stack has run out does, so that the
// SIGSEGV comes with no stack left for a handler but a signal stack.

#include <cstddef>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// Deeper than any stack: never reached.
volatile std::size_t deepest = ~std::size_t{0}; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// Goes deeper until the stack's guard page stops it. Each frame holds a
// page the compiler cannot leave out, and uses what the deeper call gives,
// so that the call is no jump.
std::size_t deeper(std::size_t depth)
{
    if (depth == deepest) {
        return 0;
    }
    volatile char page[4096];
    page[0] = static_cast<char>(depth);
    return deeper(depth + 1) + static_cast<std::size_t>(page[0]);
}

} // namespace

// The C library's own parameter names, which its declaration gives.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" ssize_t read(int __fd, void* __buf, size_t __nbytes)
{
    if (::isatty(__fd) != 0) {
        static_cast<void>(deeper(0));
    }
    using function = ssize_t (*)(int, void*, size_t);
    const auto next = reinterpret_cast<function>(::dlsym(RTLD_NEXT, "read"));
    return next(__fd, __buf, __nbytes);
}
// NOLINTEND(bugprone-reserved-identifier)
