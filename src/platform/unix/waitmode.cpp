// The key wait's hold on the terminal: the mode taken and the handlers
// installed together, with the handled signals blocked meanwhile, so that a
// signal finds both or neither.

#include "waitmode.h"

#include "signals.h"
#include "terminalmode.h"

#include <cassert>
#include <cerrno>
#include <csignal>

namespace {

// Whether a waitmode lives.
bool living = false; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): one wait a process

void beforeending()
{
    platform::terminalmode::end();
}

} // namespace

namespace platform {

waitmode::waitmode(bool bracketedpaste)
{
    assert(!living && "one wait at a time");
    living = true;
    const sigset_t& blocked = signals::held();
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &blocked, &before);
    signals::install({beforeending, terminalmode::putback, terminalmode::takeup});
    terminalmode::begin(bracketedpaste);
    // A signal that came meanwhile now takes effect, with the mode taken.
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

waitmode::~waitmode()
{
    release();
}

bool waitmode::release()
{
    if (!holding) {
        return true;
    }
    holding = false;
    const sigset_t& blocked = signals::held();
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &blocked, &before);
    const bool restored = terminalmode::end();
    // errno only where there is a failure to say: the first look at it binds
    // a symbol, which costs the key's path more than all the rest.
    const int reason = restored ? 0 : errno;
    signals::disarm();
    // A signal that came meanwhile now takes effect as it would have.
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    living = false;
    if (!restored) {
        errno = reason;
    }
    return restored;
}

bool waitmode::refused()
{
    return terminalmode::refused();
}

} // namespace platform
