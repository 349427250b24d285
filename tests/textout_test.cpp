// The run's output: numbers in the text, its buffer, and a text the heap
// had no room for counted as a failure.

#include "textout.h"

#include "text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

TEST(textout, alackingtextisafailureandendstheoutput)
{
    textout out;
    out.add("kept until the flush");
    out.add(text::lack());
    ASSERT_NE(out.failure(), nullptr);
    EXPECT_STREQ(out.failure(), std::strerror(ENOMEM));
    // What was collected is lost with it, nothing is written from then on,
    // and the reason stays the first one.
    EXPECT_EQ(out.collected(), "");
    out.add("more");
    out.flush();
    EXPECT_STREQ(out.failure(), std::strerror(ENOMEM));
}

TEST(textout, writesnumbersindecimalwithnopadding)
{
    const struct {
        std::int32_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {135, "135"},
        {-1, "-1"},
        {std::numeric_limits<std::int32_t>::max(), "2147483647"},
        {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
    };
    for (const auto& c : cases) {
        textout out;
        out.addnumber(c.value);
        EXPECT_EQ(out.collected(), c.text);
    }
}

// The buffer holds what is added until it is full; then what it holds is
// written, and the rest goes on into it.
TEST(textout, collectsuptoitsroomandgoesonafterwritingit)
{
    textout out;
    const std::string filling(textout::room - 1, 'f');
    out.add(filling);
    out.add("ab");
    EXPECT_EQ(out.collected(), "b");
    EXPECT_EQ(out.failure(), nullptr);
}

TEST(textout, anemptyflushwritesnothing)
{
    textout out;
    out.flush();
    EXPECT_EQ(out.failure(), nullptr);
}

} // namespace
