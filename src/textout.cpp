/*
 * Copies added bytes into pending and passes them to platform::writeout when more come than fit,
 * or on flush. The first failure stays in reason: from then on add drops its input and flush only
 * empties the buffer. No destructor flushes, so the last flush is the caller's.
 */
#include "textout.h"

#include "platform/platform.h"
#include "text.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

void textout::add(std::string_view bytes)
{
    while (reason == nullptr && !bytes.empty()) {
        // With 4090 bytes held, 10 more go in as 6, a flush, then 4.
        if (used == room) {
            flush();
            continue;
        }
        const std::size_t taken = bytes.size() < room - used ? bytes.size() : room - used;
        std::memcpy(pending + used, bytes.data(), taken);
        used += taken;
        bytes.remove_prefix(taken);
    }
}

void textout::add(const text& bytes)
{
    if (bytes.lacks() && reason == nullptr) {
        // What was collected is lost with it: none of it is written.
        reason = std::strerror(ENOMEM);
        used = 0;
        return;
    }
    add(bytes.view());
}

void textout::addnumber(std::int32_t value)
{
    // Room for "-2147483648".
    std::array<char, 11> digits{};
    const std::to_chars_result end = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    add(std::string_view(digits.data(), static_cast<std::size_t>(end.ptr - digits.data())));
}

void textout::flush()
{
    if (reason == nullptr && used > 0) {
        reason = platform::writeout(pending, used);
    }
    used = 0;
}
