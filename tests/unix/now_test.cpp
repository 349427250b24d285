// The wait's clock reads the monotonic clock, as the C++ runtime's steady
// clock does: built with 64-bit time on a 32-bit architecture too, where
// reading it with the other width of time_t gives garbage.

#include "platform/unix/now.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(now, readsthesteadyclock)
{
    for (int i = 0; i < 3; ++i) {
        const auto before = std::chrono::steady_clock::now();
        const auto read = platform::now();
        const auto after = std::chrono::steady_clock::now();
        EXPECT_LE(before, read);
        EXPECT_LE(read, after);
    }
}
