// The run's output: numbers in the text, and output lost before it is
// written counted as a failure.

#include "textout.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>

namespace {

// Whether the next allocation fails, as when memory has run out.
bool outofmemory = false;

} // namespace

// This test program's allocations: the next one fails once outofmemory is
// set, as the allocation for a text too large for the memory left fails
// while smaller ones still succeed.
void* operator new(std::size_t size)
{
    if (outofmemory) {
        outofmemory = false;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) { // NOLINT(cppcoreguidelines-no-malloc)
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory); // NOLINT(cppcoreguidelines-no-malloc)
}

void operator delete(void* memory, std::size_t /*size*/) noexcept
{
    std::free(memory); // NOLINT(cppcoreguidelines-no-malloc)
}

namespace {

TEST(textout, outputthatdoesnotfitinmemoryisafailureandendstheoutput)
{
    textout out;
    out.add("kept until the flush");
    // More than what was collected has room for: it cannot be collected
    // without memory, and that is said.
    const std::string more(1000, 'k');
    outofmemory = true;
    out.add(more);
    EXPECT_FALSE(outofmemory) << "the text was collected without an allocation";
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
