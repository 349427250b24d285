// Checks the reference translation table against the system's iconv, over
// every byte whose character both code pages define.

#include "oemtable.h"
#include "text.h"
#include "tooem.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstddef>
#include <string>

namespace {

// The code page 866 byte iconv gives for one Windows-1251 byte, or -1 where
// either code page lacks its character.
int iconvoem(iconv_t converter, unsigned char ansi)
{
    char in[] = {static_cast<char>(ansi)};
    char out[8] = {};
    char* inat = in;
    char* outat = out;
    std::size_t inleft = 1;
    std::size_t outleft = sizeof out;
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (::iconv(converter, &inat, &inleft, &outat, &outleft) == static_cast<std::size_t>(-1)
        || sizeof out - outleft != 1) {
        return -1;
    }
    return static_cast<unsigned char>(out[0]);
}

TEST(tooem, agreeswithiconvwherebothcodepagesdefineacharacter)
{
    const iconv_t converter = ::iconv_open("CP866", "CP1251");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1)) // NOLINT(performance-no-int-to-ptr): iconv's own value
        << "iconv lacks CP1251 or CP866";
    int compared = 0;
    for (int byte = 1; byte < 256; ++byte) {
        const auto ansi = static_cast<unsigned char>(byte);
        const int reference = iconvoem(converter, ansi);
        if (reference < 0) {
            continue;
        }
        ++compared;
        EXPECT_EQ(expectedoem(ansi), reference) << std::hex << "byte 0x" << byte;
        const char one[] = {static_cast<char>(ansi), '\0'};
        EXPECT_EQ(static_cast<unsigned char>(tooem(text(one)).c_str()[0]), reference) << std::hex << "byte 0x" << byte;
    }
    ::iconv_close(converter);
    // All of ASCII, the 64 letters А to я, and 13 more characters, Ё and ё among them.
    EXPECT_EQ(compared, 127 + 64 + 13);
}

} // namespace
