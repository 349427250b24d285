#pragma once

// How long the wait for a key waits for more input, and when it is over,
// decided from what each read brought and when, with no input or clock of
// its own: the Linux and the Windows waits read, and ask this between reads.
//
// The key's first bytes are waited for however long they take. The rest of
// a key follows within keyfollowup; a key that may be the start of a
// bracketed paste (Escape '[' and on) within pastegap. Once the key is
// whole:
//   - alone, with nothing behind it, the wait is over;
//   - inside a bracketed paste, the paste is taken to its end marker while
//     its pieces come within pastegap, for up to bracketedpastetime after
//     the key;
//   - otherwise, what came with the key is taken while more keeps coming
//     within keyfollowup, for up to pastetime after the key.

#include "pastelimits.h"
#include "pastemarkers.h"

#include <chrono>
#include <cstddef>
#include <string_view>

namespace platform {

class waittiming {
public:
    using time = std::chrono::steady_clock::time_point;

    // The wait for the key's first bytes: no bound.
    static constexpr std::chrono::milliseconds forever{-1};
    // The wait is over: whatever comes later is not the wait's.
    static constexpr std::chrono::milliseconds over{-2};

    // A read at `at` brought bytes. While the key is not yet whole,
    // keylength is how many of all the bytes read so far make their first
    // key, or 0 while they make none yet, as the terminal's grammar says;
    // after that it is not looked at.
    void read(time at, std::string_view bytes, std::size_t keylength);

    // A read at `at` brought count key presses, each a whole key, as a
    // console's input records are.
    void presses(time at, std::size_t count);

    // Whether the key is whole, and what is read now only follows it.
    [[nodiscard]] bool keywhole() const { return stage != stages::key; }

    // How long to wait from now for the next read: forever, a time (0: what
    // is already there, and no more), or over.
    [[nodiscard]] std::chrono::milliseconds wait(time now) const;

private:
    enum class stages {
        key,       // the key is not whole yet
        alone,     // the key is whole, and nothing came behind it yet
        following, // more came with the key: a paste, bracketed or not
    };

    // The key is whole at `at`; more: whether more than the key was read.
    void keyended(time at, bool more);

    stages stage = stages::key;
    // How many bytes the key's reads brought: the key and what came with it.
    std::size_t keybytes = 0;
    // When the last read came, and when the key was whole.
    time last{};
    time keytime{};
    pastemarkers markers;
};

} // namespace platform
