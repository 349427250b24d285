// Preloaded into a program under test: before its main, installs a handler
// of its own for SIGALRM without SA_RESTART, as a library with a timer may,
// and an interval timer that raises it every millisecond. Every read, write,
// poll and terminal call that waits is then interrupted again and again
// (EINTR, or a partial write), and the program must go on from where it was.

#include <csignal>

#include <sys/time.h>

namespace {

void onalarm(int /*signo*/) {}

struct interrupting {
    interrupting()
    {
        struct sigaction action {};
        action.sa_handler = onalarm;
        ::sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART
        ::sigaction(SIGALRM, &action, nullptr);
        const itimerval every{{0, 1000}, {0, 1000}};
        ::setitimer(ITIMER_REAL, &every, nullptr);
    }
};

const interrupting timer;

} // namespace
