#include "textout.h"

#include "platform/platform.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

void textout::add(std::string_view text)
{
    if (!reason.empty()) {
        return;
    }
    try {
        pending.append(text);
    } catch (const std::bad_alloc&) {
        reason = std::strerror(ENOMEM);
    } catch (const std::length_error&) {
        reason = std::strerror(ENOMEM);
    }
    if (!reason.empty()) {
        // What was collected is lost with it: none of it is written.
        pending = std::string();
    }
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
    if (reason.empty() && !pending.empty()) {
        reason = platform::writeout(pending.data(), pending.size());
    }
    pending.clear();
}
