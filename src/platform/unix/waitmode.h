#pragma once

// The terminal's mode during the key wait, and its way back.

#include <array>
#include <csignal>
#include <cstddef>

#include <termios.h>

namespace platform {

// The terminal on standard input in the wait's mode, for as long as this
// lives, with handlers that put its settings back as found however the
// program ends or stops meanwhile: on SIGTERM, SIGHUP, SIGINT and SIGQUIT,
// which then end the program as they would have, and on SIGTSTP, after which
// SIGCONT takes the wait's mode up again. Signals that were ignored when the
// wait began stay ignored.
class waitmode {
public:
    waitmode(const termios& found, const termios& waiting);
    ~waitmode();
    waitmode(const waitmode&) = delete;
    waitmode& operator=(const waitmode&) = delete;

private:
    static constexpr std::size_t handled = 6;

    void install(int signo, void (*handler)(int), int flags);

    std::array<int, handled> signals{};
    std::array<struct sigaction, handled> previous{};
    std::size_t installed = 0;
};

} // namespace platform
