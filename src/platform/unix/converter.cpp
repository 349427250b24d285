// An iconv converter, and whole texts converted with it.

#include "converter.h"

#include <utility>

#include <iconv.h>

namespace platform {

// Gives each open iconv handle one owner, which closes it once; noconverter marks a converter that
// holds none.
converter::~converter()
{
    if (open()) {
        ::iconv_close(handle);
    }
}

converter& converter::operator=(converter&& other) noexcept
{
    if (this != &other) {
        if (open()) {
            ::iconv_close(handle);
        }
        // Leaves other holding noconverter, so its destructor does not close the handle taken
        // here.
        handle = std::exchange(other.handle, noconverter);
        error = std::exchange(other.error, 0);
    }
    return *this;
}

void converter::reset() const
{
    // With every buffer null, iconv returns to its initial state and writes no ending.
    if (open()) {
        ::iconv(handle, nullptr, nullptr, nullptr, nullptr);
    }
}

} // namespace platform
