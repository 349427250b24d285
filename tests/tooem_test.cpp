#include "tooem.h"

#include "text.h"

#include "oemtable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// tooem of the bytes of ansi, as a string.
std::string oemof(const std::string& ansi)
{
    const text translated = tooem(text(ansi));
    EXPECT_FALSE(translated.lacks());
    return std::string(translated.view());
}

struct captioncase {
    const char* name;
    std::string ansi;
    std::string oem;
};

TEST(tooem, translatesthecaptionsbyteforbyte)
{
    const captioncase cases[] = {
        {"first",
         "\xCF\xE5\xF0\xE2\xFB\xE9 \xF1\xEF\xE8\xF1\xEE\xEA: ", "\x8F\xA5\xE0\xA2\xEB\xA9 \xE1\xAF\xA8\xE1\xAE\xAA: "},
        {"second",
         "\xC2\xF2\xEE\xF0\xEE\xE9 \xF1\xEF\xE8\xF1\xEE\xEA: ", "\x82\xE2\xAE\xE0\xAE\xA9 \xE1\xAF\xA8\xE1\xAE\xAA: "},
        {"merged", "\xCE\xE1\xFA\xE5\xE4\xE8\xED\xE5\xED\xED\xFB\xE9 \xF1\xEF\xE8\xF1\xEE\xEA: ",
         "\x8E\xA1\xEA\xA5\xA4\xA8\xAD\xA5\xAD\xAD\xEB\xA9 \xE1\xAF\xA8\xE1\xAE\xAA: "},
    };
    for (const captioncase& c : cases) {
        EXPECT_EQ(oemof(c.ansi), c.oem) << c.name;
    }
}

TEST(tooem, emptytextgivesemptytext)
{
    EXPECT_EQ(oemof(std::string()), std::string());
}

TEST(tooem, stopsatthefirstnul)
{
    const std::string bytes("\xCF\0\xCF", 3);
    EXPECT_EQ(oemof(bytes), "\x8F");
    EXPECT_EQ(oemof(std::string(1, '\0')), std::string());
}

TEST(tooem, leavestheinputasitis)
{
    const char* const bytes = "\xC0\xE1\xFF 1";
    text input(bytes); // not const, so a write through the reference would show
    tooem(input);
    EXPECT_EQ(input.view(), bytes);
}

// A text the heap had no room for gives one, and is never taken for an
// empty caption.
TEST(tooem, alackingtextgivesalackingtext)
{
    EXPECT_TRUE(tooem(text::lack()).lacks());
}

TEST(tooem, givesoneoembyteforeachansibyte)
{
    const std::string every = everyansibyte();
    const std::string result = oemof(every);
    ASSERT_EQ(result.size(), every.size());
    for (std::size_t i = 0; i < every.size(); ++i) {
        const auto ansi = static_cast<unsigned char>(every[i]);
        EXPECT_EQ(static_cast<unsigned char>(result[i]), expectedoem(ansi)) << std::hex << "byte 0x" << int{ansi};
    }
}

// Whatever the system's code pages, a text of any length comes back whole,
// byte for byte, and nothing past it is read.
TEST(tooem, translateslongandunusualtextswhole)
{
    const std::string every = everyansibyte();
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"onecyrillicletter", "\xFF"},
        {"lettersonly", std::string(4096, '\xC0')},
        {"everybytemanytimes",
         [&every] {
             std::string text;
             while (text.size() < (std::size_t{3} << 20)) {
                 text += every;
             }
             return text;
         }()},
        {"endsinaletter", "12 \xCF\xE5"},
    };
    for (const auto& c : cases) {
        std::string expected;
        for (const char byte : c.text) {
            expected.push_back(static_cast<char>(expectedoem(static_cast<unsigned char>(byte))));
        }
        const std::string result = oemof(c.text);
        EXPECT_EQ(result.size(), c.text.size()) << c.name;
        EXPECT_TRUE(result == expected) << c.name;
    }
}

} // namespace
