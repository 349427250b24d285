// A copy of a text that the heap has no room for lacks, and says so: in a
// child whose address space is limited (RLIMIT_AS) to what it holds, so
// that the copy's allocation fails.

#include "text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the child says by its exit status.
constexpr int copylacks = 0;
constexpr int copydoesnotlack = 1;
constexpr int nolimit = 2; // the limit was not applied (qemu-user ignores it)

int copyunderalimit()
{
    constexpr std::size_t size = std::size_t{64} << 20;
    const text big = text::sized(size);
    if (big.lacks()) {
        return nolimit;
    }
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    // What the process has mapped now, and a little more: not another 64 MiB.
    std::size_t pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        unsigned long total = 0;
        if (std::fscanf(statm, "%lu", &total) == 1) {
            pages = total;
        }
        std::fclose(statm);
    }
    if (pages == 0) {
        return nolimit;
    }
    limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (std::size_t{8} << 20);
    if (::setrlimit(RLIMIT_AS, &limit) != 0) {
        return nolimit;
    }
    // The limit holds where an allocation of the size fails.
    void* probe = std::malloc(size);
    if (probe != nullptr) {
        std::free(probe);
        return nolimit;
    }
    const text copy(big); // NOLINT(performance-unnecessary-copy-initialization): the copy is what is tested
    return copy.lacks() && copy.empty() && copy.c_str()[0] == '\0' ? copylacks : copydoesnotlack;
}

TEST(text, acopythattheheaphasnoroomforlacks)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator does not run under a limit of the address space";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer's allocator does not run under a limit of the address space";
#endif
#endif
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(copyunderalimit());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == nolimit) {
        GTEST_SKIP() << "the address space's limit does not hold here";
    }
    EXPECT_EQ(WEXITSTATUS(status), copylacks) << "the copy of a text the heap had no room for does not lack";
}

} // namespace
