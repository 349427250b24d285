#pragma once

#include <cstdint>

// A record of two integers and their sum, ordered by the sum alone.
class sumclass {
public:
    // Stores x and y and their sum. A sum that does not fit in 32 bits is
    // not stored wrapped: the program says so on standard error and ends
    // by an abort, as a failed assertion does. The run's own sums, built
    // as it runs, are far inside the limits: 135 at most.
    constexpr sumclass(std::int32_t x, std::int32_t y) : a(x), b(y), sum(checkedsum(x, y)) {}

    [[nodiscard]] constexpr std::int32_t geta() const { return a; }
    [[nodiscard]] constexpr std::int32_t getb() const { return b; }
    [[nodiscard]] constexpr std::int32_t getsum() const { return sum; }

    // Records with equal sums are equivalent, whatever their operands.
    constexpr bool operator<(const sumclass& other) const { return sum < other.sum; }

private:
    static constexpr std::int32_t checkedsum(std::int32_t x, std::int32_t y)
    {
        // The 64-bit sum of two 32-bit values cannot overflow.
        const std::int64_t wide = std::int64_t{x} + std::int64_t{y};
        if (wide < INT32_MIN || wide > INT32_MAX) {
            overflowed();
        }
        return static_cast<std::int32_t>(wide);
    }
    // Says that a sum does not fit and ends the program.
    [[noreturn]] static void overflowed();

    std::int32_t a;
    std::int32_t b;
    std::int32_t sum;
};
