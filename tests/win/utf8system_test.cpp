// The translation's tests in a program whose manifest asks for UTF-8 as its
// code pages: first, that the system gave it UTF-8.

#include <gtest/gtest.h>

#include <windows.h>

TEST(system, hasutf8asitsansiandoemcodepages)
{
    EXPECT_EQ(::GetACP(), unsigned{CP_UTF8});
    EXPECT_EQ(::GetOEMCP(), unsigned{CP_UTF8});
}
