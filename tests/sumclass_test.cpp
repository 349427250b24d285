#include "sumclass.h"

#include "aborted.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();

struct sumcase {
    std::int32_t x;
    std::int32_t y;
    std::int32_t sum;
};

TEST(sumclass, keepsitsoperandsandtheirsum)
{
    const sumcase cases[] = {
        {0, 0, 0},
        {5, 10, 15},
        {9, 9, 18},
        {45, 90, 135},
        {-3, 2, -1},
        {least, most, -1},
        // The edges of the range, reached exactly.
        {most, 0, most},
        {most - 1, 1, most},
        {least, 0, least},
        {least + 1, -1, least},
        {-1, least + 1, least},
    };
    for (const sumcase& c : cases) {
        const sumclass record(c.x, c.y);
        EXPECT_EQ(record.geta(), c.x) << c.x << " + " << c.y;
        EXPECT_EQ(record.getb(), c.y) << c.x << " + " << c.y;
        EXPECT_EQ(record.getsum(), c.sum) << c.x << " + " << c.y;
    }
}

// A sum beyond 32 bits is never stored wrapped: the program says so and
// ends by an abort.
TEST(sumclassdeathtest, endstheprogramonasumbeyond32bits)
{
    const sumcase cases[] = {{most, 1, 0}, {least, -1, 0}, {most, most, 0}, {least, least, 0}, {-1, least, 0}};
    for (const sumcase& c : cases) {
        EXPECT_EXIT(sumclass(c.x, c.y), aborted(),
                    "^sumlists: the sum of a record's operands does not fit in 32 bits\n")
            << c.x << " + " << c.y;
    }
}

// Built from constants, a record is a constant: its check is done when the
// program is compiled.
static_assert(sumclass(45, 90).getsum() == 135);
static_assert(sumclass(most - 1, 1).getsum() == most);

TEST(sumclass, isorderedbysumalone)
{
    const sumclass minusone(-1, 0);
    const sumclass zero(0, 0);
    EXPECT_TRUE(minusone < zero); // signed comparison
    EXPECT_FALSE(zero < minusone);

    const sumclass left(3, 0);
    const sumclass right(1, 2);
    EXPECT_FALSE(left < right); // equal sums are equivalent, whatever the operands
    EXPECT_FALSE(right < left);
    EXPECT_FALSE(zero < zero);
}

TEST(sumclass, copieskeepallthreefields)
{
    const sumclass original(5, 10);
    const sumclass copy = original; // NOLINT(performance-unnecessary-copy-initialization): the copy is the subject
    EXPECT_EQ(copy.geta(), 5);
    EXPECT_EQ(copy.getb(), 10);
    EXPECT_EQ(copy.getsum(), 15);
}

} // namespace
