// When the bytes read from a terminal make one whole key, so that the wait
// ends at once, and when the rest of a key is still to come.

#include "platform/unix/keywait.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct keybytes {
    const char* name;
    std::string bytes;
};

TEST(wholekey, iswholeoncethekeysformiscomplete)
{
    const keybytes cases[] = {
        {"letter", "k"},
        {"enter", "\r"},
        {"ctrlc", "\x03"},
        {"cyrillicletter", "\xD0\xB9"},
        {"threebytecharacter", "\xE2\x82\xAC"},
        {"fourbytecharacter", "\xF0\x9F\x98\x80"},
        {"arrowup", "\x1B[A"},
        {"functionfive", "\x1B[15~"},
        {"ctrlarrow", "\x1B[1;5C"},
        {"functiononeinss3form", "\x1BOP"},
        {"altletter", "\x1Bx"},
        {"altcyrillicletter", "\x1B\xD0\xB9"},
        {"escapetwice", "\x1B\x1B"},
        {"pastebeginningwithakey", "kabc\x1B"},
        {"arrowandmore", "\x1B[Ax"},
        // Bytes that lead no UTF-8 sequence, or break one off, are whole as
        // they stand: no more bytes would make a key of them.
        {"strayfollowbyte", "\x80"},
        {"bytethatleadsnothing", "\xFF"},
        {"brokencharacter", "\xD0k"},
        {"brokencontrolsequence", "\x1B[1\x01"},
    };
    for (const keybytes& c : cases) {
        EXPECT_TRUE(platform::wholekey(c.bytes)) << c.name;
    }
}

TEST(wholekey, waitsfortherestofakey)
{
    const keybytes cases[] = {
        {"nothing", ""},
        {"loneescape", "\x1B"},
        {"controlsequenceintroducer", "\x1B["},
        {"functionfivewithoutitsfinalbyte", "\x1B[15"},
        {"ctrlarrowwithoutitsfinalbyte", "\x1B[1;5"},
        {"ss3alone", "\x1BO"},
        {"halfacyrillicletter", "\xD0"},
        {"twothirdsofacharacter", "\xE2\x82"},
        {"threequartersofacharacter", "\xF0\x9F\x98"},
        {"altwithhalfaletter", "\x1B\xD0"},
    };
    for (const keybytes& c : cases) {
        EXPECT_FALSE(platform::wholekey(c.bytes)) << c.name;
    }
}

} // namespace
