#pragma once

// Inside the key wait on a terminal: what follows a key.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// A bracketed paste, once the wait has asked for them: the terminal marks
// where a paste starts and ends, and the paste is taken to its end while its
// pieces keep coming within pastegap of each other, for up to
// bracketedpastetime and within the paste's 1 MiB. Over a slow link a
// paste's pieces come up to about 100 ms apart.
constexpr std::chrono::seconds pastegap{1};
constexpr std::chrono::seconds bracketedpastetime{60};

// Where a bracketed paste starts and ends in what is read, read by read,
// also when a marker is split between two reads.
class pastemarkers {
public:
    // Takes the bytes of the next read.
    void feed(std::string_view bytes);

    // Whether a paste has started and not yet ended.
    [[nodiscard]] bool open() const { return inside; }

private:
    // The end of what came before, as long as a marker but for its last
    // byte, which may be the start of one.
    std::string tail;
    bool inside = false;
};

} // namespace platform
