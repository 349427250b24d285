#pragma once

#include <cstdint>

// A record of two integers and their sum, ordered by the sum alone.
class sumclass {
public:
    // Stores x and y and their sum; throws std::overflow_error when the sum
    // does not fit in 32 bits rather than storing a wrapped value.
    sumclass(std::int32_t x, std::int32_t y);

    [[nodiscard]] std::int32_t geta() const { return a; }
    [[nodiscard]] std::int32_t getb() const { return b; }
    [[nodiscard]] std::int32_t getsum() const { return sum; }

    // Records with equal sums are equivalent, whatever their operands.
    bool operator<(const sumclass& other) const { return sum < other.sum; }

private:
    std::int32_t a;
    std::int32_t b;
    std::int32_t sum;
};
