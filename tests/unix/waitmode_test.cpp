// What the wait's hold on the terminal asserts, live in the tested builds.

#include "platform/unix/waitmode.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// One wait a process: its state, which the signal handlers reach, is the
// process's.
TEST(waitmodedeathtest, asecondwaitatoncefailsitsassertion)
{
    EXPECT_DEATH(
        {
            // In the child, away from whatever terminal the test has.
            ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
            const platform::waitmode first(false);
            const platform::waitmode second(false);
        },
        "one wait at a time");
}

} // namespace
