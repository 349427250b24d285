#include "pastemarkers.h"

#include <string_view>

namespace platform {

static_assert(pastestart.size() == pasteend.size());
// Escape opens both markers and stands nowhere else in them, so a byte that
// breaks a marker can begin a new one only if it is Escape.
static_assert(pastestart.find('\x1b', 1) == std::string_view::npos);
static_assert(pasteend.find('\x1b', 1) == std::string_view::npos);

void pastemarkers::feed(std::string_view bytes)
{
    for (const char byte : bytes) {
        const std::string_view marker = inside ? pasteend : pastestart;
        if (byte == marker[matched]) {
            if (++matched == marker.size()) {
                inside = !inside;
                matched = 0;
            }
        } else {
            matched = byte == marker[0] ? 1 : 0;
        }
    }
}

} // namespace platform
