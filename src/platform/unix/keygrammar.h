#pragma once

// When the bytes read from a terminal make one whole key, in the terminal's
// character set.

#include <array>
#include <cstddef>
#include <string_view>

#include "converter.h"

namespace platform {

class keygrammar {
public:
    // For a terminal in the set name, as iconv names it.
    explicit keygrammar(const char* name);

    // How many of bytes make their first key, if they begin with the whole of
    // one, or else 0: a character of the terminal's set other than Escape;
    // Escape '[' with its parameters up to a final byte, the Linux console's
    // Escape '[' '[' and one byte, or an X10 mouse report, Escape '[' 'M' and
    // three bytes; Escape 'O' with its parameters, if any, and one byte;
    // Escape and one character (Alt with a key), or Escape before any of
    // these (Meta). Bytes that follow no such form are whole as they stand,
    // up to the byte that breaks the form: nothing more would make them a
    // key.
    [[nodiscard]] std::size_t keylength(std::string_view bytes) const;

    [[nodiscard]] bool wholekey(std::string_view bytes) const { return keylength(bytes) > 0; }

private:
    // How many of bytes make their first character of the set, one that
    // decodes, or 1 for a byte that never will; 0 while it is not yet whole.
    [[nodiscard]] std::size_t characterlength(std::string_view bytes) const;

    // Whether the set is UTF-8, whose characters' lengths their bytes say,
    // as iconv would; else from the set to UCS-4, which says how long a
    // character is: none when iconv does not know the set, and then every
    // byte is a character. It is opened for the first key that needs it,
    // one not of printable ASCII: a letter key never costs a converter.
    bool utf8;
    std::array<char, 64> charset{};
    mutable bool decoderopened = false;
    mutable converter decoder{nullptr};
};

} // namespace platform
