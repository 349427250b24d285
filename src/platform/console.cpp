#include "platform.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>

namespace platform {

console::console() : saved(std::cout.rdbuf(this)) {}

console::~console()
{
    std::cout.flush();
    std::cout.rdbuf(saved);
}

std::string console::failure() const
{
    if (reason.empty() && std::cout.bad()) {
        // The stream failed without a write failing: output was lost all the
        // same, in a way the stream keeps to itself.
        return std::strerror(EIO);
    }
    return reason;
}

console::int_type console::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize console::xsputn(const char* data, std::streamsize size)
{
    if (!reason.empty()) {
        return 0;
    }
    // The stream would swallow an exception from here and carry on: the
    // output that does not fit in memory is lost, and that is said as a
    // failed write is.
    try {
        pending.append(data, static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return lost();
    } catch (const std::length_error&) {
        return lost();
    }
    return size;
}

std::streamsize console::lost()
{
    reason = std::strerror(ENOMEM);
    pending.clear();
    return 0;
}

int console::sync()
{
    if (reason.empty() && !pending.empty()) {
        reason = writeout(pending.data(), pending.size());
    }
    pending.clear();
    return reason.empty() ? 0 : -1;
}

} // namespace platform
