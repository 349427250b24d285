#pragma once

// The bounds of the wait for a key: how long it waits for the rest of a key,
// and for what comes with the key (a paste, keys typed ahead, a key held
// down), so that none of it is left for the shell, and so that input that
// never stops cannot keep the wait going.

#include <chrono>
#include <cstddef>

namespace platform {

// How long the rest of a key may take to come once its first bytes are in:
// a terminal sends the bytes of one key together. Also the longest gap
// between the pieces of input that come unmarked with a key.
constexpr std::chrono::milliseconds keyfollowup{30};

// The time after the key within which unmarked input that came with it is
// taken, while it keeps coming within keyfollowup.
constexpr std::chrono::seconds pastetime{2};

// A bracketed paste is taken to its end marker while its pieces come within
// pastegap of each other (over a slow link they come up to about 100 ms
// apart), and for up to bracketedpastetime after the key. Its size is not
// bounded: what is read is thrown away as it comes.
constexpr std::chrono::seconds pastegap{1};
constexpr std::chrono::seconds bracketedpastetime{60};

// No key is this long: a run of bytes that long is taken as done.
constexpr std::size_t longestkey = 32;

} // namespace platform
