#pragma once

// Inside the key wait on a terminal.

#include <string_view>

namespace platform {

// Whether bytes, as read from a terminal so far, begin with the whole of one
// key: a byte other than Escape, a UTF-8 character, Escape '[' with its
// parameters up to a final byte, Escape 'O' and one byte, or Escape and one
// character (Alt with a key). Bytes that follow no such form are whole as
// they stand: nothing more would make them a key.
bool wholekey(std::string_view bytes);

} // namespace platform
