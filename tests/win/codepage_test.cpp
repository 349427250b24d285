// The translation tests expect a system set up for Russian; on any other the
// platform's own translation gives other bytes, so say so first. The
// program's own translation, for every other system, gives the same bytes.

#include "oemtable.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

TEST(system, hasthecyrillicansiandoemcodepages)
{
    EXPECT_EQ(::GetACP(), 1251U);
    EXPECT_EQ(::GetOEMCP(), 866U);
}

TEST(storedtooem, givesthebytesthesystemstranslationgives)
{
    // Three times over, so that the text crosses the pieces it is
    // translated in.
    const std::string once = everyansibyte();
    const std::string every = once + once + once;
    std::string system(every.size() + 1, '\0');
    ::CharToOemA(every.c_str(), system.data());
    system.pop_back();
    std::string result(every.size(), '\0');
    ASSERT_EQ(platform::storedtooem(every.data(), every.size(), result.data()), every.size());
    EXPECT_EQ(result, system);
    for (std::size_t i = 0; i < every.size(); ++i) {
        const auto ansi = static_cast<unsigned char>(every[i]);
        EXPECT_EQ(static_cast<unsigned char>(result[i]), expectedoem(ansi)) << std::hex << "byte 0x" << int{ansi};
    }
    char none = 'x';
    EXPECT_EQ(platform::storedtooem("", 0, &none), 0U);
    EXPECT_EQ(none, 'x');
}
