#pragma once

// Inside the key wait on a terminal.

#include <string>
#include <string_view>

#include "charset.h"

namespace platform {

// When the bytes read from a terminal so far make one whole key, in the
// terminal's character set.
class keygrammar {
public:
    // For a terminal in charset, as iconv names it.
    explicit keygrammar(const std::string& charset);

    // Whether bytes begin with the whole of one key: a character of the
    // terminal's set other than Escape; Escape '[' with its parameters up to
    // a final byte, the Linux console's Escape '[' '[' and one byte, or an
    // X10 mouse report, Escape '[' 'M' and three bytes; Escape 'O' with its
    // parameters, if any, and one byte; Escape and one character (Alt with a
    // key), or Escape before any of these (Meta). Bytes that follow no such
    // form are whole as they stand: nothing more would make them a key.
    [[nodiscard]] bool wholekey(std::string_view bytes) const;

private:
    // Whether bytes begin with a whole character of the set: one that
    // decodes, or bytes that never will.
    [[nodiscard]] bool wholecharacter(std::string_view bytes) const;

    // From the set to UCS-4, which says how long a character is; none when
    // iconv does not know the set, and then every byte is a character.
    converter decoder;
};

} // namespace platform
