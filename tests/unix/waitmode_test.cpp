// What the wait's hold on the terminal asserts, live in the tested builds.

#include "platform/unix/signals.h"
#include "platform/unix/waitmode.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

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

// The signals held off while the wait's state changes: every one it
// handles and SIGTTOU, and not those a background read or the shell needs.
TEST(signals, holdsthehandledonesandsigttouonly)
{
    const sigset_t& held = platform::signals::held();
    for (const int signo : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGSEGV, SIGIO, SIGPWR,
                            SIGTSTP, SIGCONT, SIGTTOU, SIGRTMIN, SIGRTMAX}) {
        EXPECT_EQ(::sigismember(&held, signo), 1) << "signal " << signo;
    }
    for (const int signo : {SIGTTIN, SIGCHLD, SIGURG, SIGWINCH}) {
        EXPECT_EQ(::sigismember(&held, signo), 0) << "signal " << signo;
    }
}

} // namespace
