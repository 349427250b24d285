// Output lost on its way to standard output is a failure, whether a write
// failed or not.

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

// A stream buffer that cannot take its output, for a reason of its own.
class throwingconsole : public platform::console {
protected:
    int_type overflow(int_type /*c*/) override { throw std::runtime_error("no room"); }
    std::streamsize xsputn(const char* /*data*/, std::streamsize /*size*/) override
    {
        throw std::runtime_error("no room");
    }
};

class console : public ::testing::Test {
protected:
    // The stream's failure outlives the console that caused it.
    ~console() override { std::cout.clear(); }
};

TEST_F(console, outputthatdoesnotfitinmemoryisafailure)
{
    platform::console output;
    const std::string text = "k";
    // More than a text can hold: the buffer cannot collect it, and says why.
    std::cout.write(text.data(), static_cast<std::streamsize>(text.max_size() + 1));
    EXPECT_TRUE(std::cout.bad());
    EXPECT_EQ(output.failure(), std::strerror(ENOMEM));
}

TEST_F(console, outputthestreamlostisafailure)
{
    throwingconsole output;
    // The stream catches what its buffer throws and only marks itself bad.
    std::cout << "lost" << 'k';
    EXPECT_TRUE(std::cout.bad());
    EXPECT_FALSE(output.failure().empty());
}

} // namespace
