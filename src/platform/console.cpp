#include "platform.h"

#include <iostream>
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
    return reason;
}

console::int_type console::overflow(int_type c)
{
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        pending.push_back(traits_type::to_char_type(c));
    }
    return traits_type::not_eof(c);
}

std::streamsize console::xsputn(const char* data, std::streamsize size)
{
    pending.append(data, static_cast<std::size_t>(size));
    return size;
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
