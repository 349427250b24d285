#pragma once

// Where a bracketed paste starts and ends in what a terminal sends.

#include <cstddef>
#include <string_view>

namespace platform {

// What a terminal sends before and after a paste in bracketed paste mode.
constexpr std::string_view pastestart = "\x1b[200~";
constexpr std::string_view pasteend = "\x1b[201~";

// Whether a bracketed paste is open, read by read, also when a marker is
// split between two reads. Keeps no bytes: only how far into a marker the
// last read ended.
class pastemarkers {
public:
    // Takes the bytes of the next read.
    void feed(std::string_view bytes);

    // Whether a paste has started and not yet ended.
    [[nodiscard]] bool open() const { return inside; }

    // Outside a paste, how many bytes of a start marker what was fed ends
    // with: more may come to complete it.
    [[nodiscard]] std::size_t startbegun() const { return inside ? 0 : matched; }

private:
    // How many bytes of the marker looked for (the start outside a paste,
    // the end inside one) the bytes fed end with.
    std::size_t matched = 0;
    bool inside = false;
};

} // namespace platform
