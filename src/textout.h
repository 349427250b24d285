#pragma once

// Standard output for the run: its text, collected in a buffer of its own
// and handed to the platform at each flush, and whenever the buffer fills.

#include "text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

class textout {
public:
    textout() = default;
    textout(const textout&) = delete;
    textout& operator=(const textout&) = delete;

    // Adds bytes to what the next flush writes; writes what is collected
    // first where they do not fit.
    void add(std::string_view bytes);
    // The same for a text; a lacking one (the heap had no room for it)
    // counts as a failed write, for want of memory.
    void add(const text& bytes);
    // Adds value as a decimal integer, with no padding.
    void addnumber(std::int32_t value);
    // Writes what was added since the last flush.
    void flush();

    // What the next flush writes.
    [[nodiscard]] std::string_view collected() const { return {pending, used}; }

    // The system's reason the first failed write failed, or null when
    // everything was written. Once a write has failed, nothing more is
    // written.
    [[nodiscard]] const char* failure() const { return reason; }

    // How much is collected before it is written.
    static constexpr std::size_t room = 4096;

private:
    char pending[room] = {};
    std::size_t used = 0;
    const char* reason = nullptr;
};
