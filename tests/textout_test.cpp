// The run's output: numbers in the text, and output lost before it is
// written counted as a failure.

#include "textout.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

TEST(textout, outputthatdoesnotfitinmemoryisafailureandendstheoutput)
{
    textout out;
    out.add("kept until the flush");
    const std::string text = "k";
    // More than a text can hold: it cannot be collected, and that is said.
    out.add(std::string_view(text.data(), text.max_size() + 1));
    EXPECT_EQ(out.failure(), std::strerror(ENOMEM));
    // Nothing is written from then on, and the reason stays the first one.
    out.add("more");
    out.flush();
    EXPECT_EQ(out.failure(), std::strerror(ENOMEM));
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

TEST(textout, anemptyflushwritesnothing)
{
    textout out;
    out.flush();
    EXPECT_EQ(out.failure(), "");
}

} // namespace
