#include "waittiming.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string_view>

namespace platform {

namespace {

// A key's bytes that are Escape '[', '[2', '[20' or '[200' may be the start
// of a bracketed paste, split by a slow link or a relay; no key but Alt+[
// stops there, so waiting longer for the rest delays no key that came whole
// but that one, which then ends the wait after the paste gap. A lone
// Escape is not waited for so long: it is a key of its own.
constexpr std::size_t pastestartbegun = 2;

} // namespace

void waittiming::keyended(time at, bool more)
{
    keytime = at;
    stage = more || markers.open() ? stages::following : stages::alone;
}

void waittiming::read(time at, std::string_view bytes, std::size_t keylength)
{
    last = at;
    markers.feed(bytes);
    if (stage == stages::key) {
        keybytes += bytes.size();
        if (keylength > 0 || keybytes >= longestkey) {
            // Bytes as long as the longest key that make none are done as
            // they are, and more than a key.
            keyended(at, keylength == 0 || keylength < keybytes);
        }
    } else if (!bytes.empty()) {
        stage = stages::following;
    }
}

void waittiming::presses(time at, std::size_t count)
{
    last = at;
    if (stage == stages::key) {
        if (count > 0) {
            keyended(at, count > 1);
        }
    } else if (count > 0) {
        stage = stages::following;
    }
}

std::chrono::milliseconds waittiming::wait(time now) const
{
    using std::chrono::milliseconds;
    time until{};
    switch (stage) {
    case stages::key:
        if (keybytes == 0) {
            return forever;
        }
        until = last
            + (markers.startbegun() == keybytes && keybytes >= pastestartbegun ? milliseconds{pastegap} : keyfollowup);
        break;
    case stages::alone:
        return milliseconds{0};
    case stages::following:
        until = markers.open() ? std::min(last + pastegap, keytime + bracketedpastetime)
                               : std::min(last + keyfollowup, keytime + pastetime);
        break;
    }
    const milliseconds left = std::chrono::ceil<milliseconds>(until - now);
    if (left <= milliseconds{0}) {
        return over;
    }
    return left;
}

} // namespace platform
