// Preloaded into a program under test: before its main, installs handlers of
// its own, as a library or a sanitizer may, for SIGUSR1, which then ends the
// program with status 42, and for SIGCONT, which does nothing. At exit, a
// handler that is no longer its own ends the program with status 43.

#include <csignal>

#include <unistd.h>

namespace {

void onusr1(int /*signo*/)
{
    ::_exit(42);
}

void oncont(int /*signo*/) {}

struct installed {
    installed()
    {
        own(SIGUSR1, onusr1);
        own(SIGCONT, oncont);
    }
    ~installed()
    {
        if (!still(SIGUSR1, onusr1) || !still(SIGCONT, oncont)) {
            ::_exit(43);
        }
    }
    installed(const installed&) = delete;
    installed& operator=(const installed&) = delete;
    installed(installed&&) = delete;
    installed& operator=(installed&&) = delete;

    static void own(int signo, void (*handler)(int))
    {
        struct sigaction action {};
        action.sa_handler = handler;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(signo, &action, nullptr);
    }
    static bool still(int signo, void (*handler)(int))
    {
        struct sigaction now {};
        return ::sigaction(signo, nullptr, &now) == 0 && now.sa_handler == handler;
    }
};

const installed handlers;

} // namespace
