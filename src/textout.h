#pragma once

// Standard output for the run: its text, collected and handed to the
// platform whole at each flush.

#include <cstdint>
#include <string>
#include <string_view>

class textout {
public:
    // Adds text to what the next flush writes.
    void add(std::string_view text);
    // Adds value as a decimal integer, with no padding.
    void addnumber(std::int32_t value);
    // Writes what was added since the last flush.
    void flush();

    // What the next flush writes.
    [[nodiscard]] const std::string& collected() const { return pending; }

    // The system's reason the first failed write failed, or an empty text
    // when everything was written. Output that does not fit in memory counts
    // as a failed write. Once a write has failed, nothing more is written.
    [[nodiscard]] const std::string& failure() const { return reason; }

private:
    std::string pending;
    std::string reason;
};
