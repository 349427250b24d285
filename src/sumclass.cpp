#include "sumclass.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace {

std::int32_t checkedsum(std::int32_t x, std::int32_t y)
{
    // The 64-bit sum of two 32-bit values cannot overflow.
    const std::int64_t wide = std::int64_t{x} + std::int64_t{y};
    if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max()) {
        throw std::overflow_error("sum of the record's operands does not fit in 32 bits");
    }
    return static_cast<std::int32_t>(wide);
}

} // namespace

sumclass::sumclass(std::int32_t x, std::int32_t y) : a(x), b(y), sum(checkedsum(a, b)) {}
