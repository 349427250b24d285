// The translation tests expect a system set up for Russian; on any other the
// platform's own translation gives other bytes, so say so first.

#include <gtest/gtest.h>

#include <windows.h>

TEST(system, hasthecyrillicansiandoemcodepages)
{
    EXPECT_EQ(::GetACP(), 1251U);
    EXPECT_EQ(::GetOEMCP(), 866U);
}
