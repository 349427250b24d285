// When the bytes read from a terminal make one whole key, so that the wait
// ends at once, and when the rest of a key is still to come: in a UTF-8
// terminal and in one whose character set has one byte a letter.

#include "platform/unix/keygrammar.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

namespace {

struct keybytes {
    const char* name;
    std::string bytes;
};

// The same in every character set: the escape sequences, and ASCII.
const std::vector<keybytes> wholeeverywhere = {
    {"letter", "k"},
    {"enter", "\r"},
    {"ctrlc", "\x03"},
    {"arrowup", "\x1B[A"},
    {"functionfive", "\x1B[15~"},
    {"ctrlarrow", "\x1B[1;5C"},
    {"functiononeinss3form", "\x1BOP"},
    {"shiftfunctiononeinss3form", "\x1BO1;2P"},
    {"konsoleshiftfunctionone", "\x1BO2P"},
    {"linuxconsolefunctionone", "\x1B[[A"},
    {"x10mousereport", "\x1B[M !!"},
    {"sgrmousereport", "\x1B[<0;12;5M"},
    {"altletter", "\x1Bx"},
    {"metaarrow", "\x1B\x1B[A"},
    {"metaletter", "\x1B\x1Bx"},
    {"pastebeginningwithakey", "kabc\x1B"},
    {"arrowandmore", "\x1B[Ax"},
    // A sequence broken off by a byte that has no place in it.
    {"brokencontrolsequence", "\x1B[1\x01"},
};

const std::vector<keybytes> incompleteeverywhere = {
    {"nothing", ""},
    {"loneescape", "\x1B"},
    {"controlsequenceintroducer", "\x1B["},
    {"functionfivewithoutitsfinalbyte", "\x1B[15"},
    {"ctrlarrowwithoutitsfinalbyte", "\x1B[1;5"},
    {"ss3alone", "\x1BO"},
    {"ss3withoutitsfinalbyte", "\x1BO1;2"},
    {"linuxconsolewithoutitsletter", "\x1B[["},
    {"mousereportwithoutitsbytes", "\x1B[M"},
    {"mousereportwithoutitslastbyte", "\x1B[M !"},
    {"escapetwice", "\x1B\x1B"},
    {"metawithhalfasequence", "\x1B\x1B[1;5"},
};

struct charsetcase {
    const char* charset;
    std::vector<keybytes> whole;
    std::vector<keybytes> incomplete;
};

const charsetcase charsets[] = {
    {"UTF-8",
     {
         {"cyrillicletter", "\xD0\xB9"},
         {"threebytecharacter", "\xE2\x82\xAC"},
         {"fourbytecharacter", "\xF0\x9F\x98\x80"},
         {"altcyrillicletter", "\x1B\xD0\xB9"},
         // Bytes that lead no character, or break one off, are whole as
         // they stand: no more bytes would make a key of them.
         {"strayfollowbyte", "\x80"},
         {"bytethatleadsnothing", "\xFF"},
         {"brokencharacter", "\xD0k"},
     },
     {
         {"halfacyrillicletter", "\xD0"},
         {"twothirdsofacharacter", "\xE2\x82"},
         {"threequartersofacharacter", "\xF0\x9F\x98"},
         {"altwithhalfaletter", "\x1B\xD0"},
     }},
    // One byte a letter: the bytes that lead a UTF-8 character are letters
    // here, whole at once.
    {"KOI8-R",
     {
         {"cyrillicletterb", "\xC2"},
         {"cyrillicletterzhe", "\xD6"},
         {"cyrilliclettera", "\xC1"},
         {"capitalletterya", "\xF1"},
         {"altcyrillicletter", "\x1B\xC2"},
         {"twoletters", "\xD0\xB9"},
     },
     {}},
    {"CP1251",
     {
         {"cyrilliclettera", "\xE0"},
         {"capitalletterzhe", "\xC6"},
         // Not a character of the set at all.
         {"undefinedbyte", "\x98"},
     },
     {}},
};

TEST(wholekey, iswholeoncethekeysformiscomplete)
{
    for (const charsetcase& set : charsets) {
        const platform::keygrammar grammar(set.charset);
        std::vector<keybytes> cases = wholeeverywhere;
        cases.insert(cases.end(), set.whole.begin(), set.whole.end());
        for (const keybytes& c : cases) {
            EXPECT_TRUE(grammar.wholekey(c.bytes)) << set.charset << ": " << c.name;
        }
    }
}

TEST(wholekey, waitsfortherestofakey)
{
    for (const charsetcase& set : charsets) {
        const platform::keygrammar grammar(set.charset);
        std::vector<keybytes> cases = incompleteeverywhere;
        cases.insert(cases.end(), set.incomplete.begin(), set.incomplete.end());
        for (const keybytes& c : cases) {
            EXPECT_FALSE(grammar.wholekey(c.bytes)) << set.charset << ": " << c.name;
        }
    }
}

// A key of printable ASCII is taken as one character without a converter:
// what iconv's decoding makes of it too, in every set the terminal may
// name, stateful ones included: one character, or one byte that never will
// be one (UTF-7's '\\' and '~'); but for UTF-7's '+', which begins a run of
// other characters, and is left to iconv.
TEST(keylength, ofprintableasciiisiconvs)
{
    for (const char* set :
         {"KOI8-R", "CP1251", "GB18030", "BIG5", "SHIFT_JIS", "EUC-JP", "ISO-2022-JP", "ISO-2022-KR", "UTF-7"}) {
        const platform::keygrammar grammar(set);
        const iconv_t decoder = ::iconv_open("UCS-4LE", set);
        ASSERT_NE(decoder, reinterpret_cast<iconv_t>(-1)) << set; // NOLINT(performance-no-int-to-ptr): iconv's own
        for (int byte = 0x20; byte < 0x7F; ++byte) {
            char in[] = {static_cast<char>(byte)};
            char* inat = in;
            std::size_t inleft = 1;
            std::array<char, 4> out{};
            char* outat = out.data();
            std::size_t outleft = out.size();
            ::iconv(decoder, nullptr, nullptr, nullptr, nullptr);
            const bool incomplete =
                ::iconv(decoder, &inat, &inleft, &outat, &outleft) == static_cast<std::size_t>(-1) && errno == EINVAL;
            EXPECT_EQ(grammar.keylength(std::string_view(in, 1)), incomplete ? 0U : 1U) << set << ", byte " << byte;
        }
        ::iconv_close(decoder);
    }
}

// How much of what was read is its first key, so that more than one key
// read together (a paste, keys typed ahead) is known from one key alone.
struct lengthcase {
    const char* charset;
    const char* name;
    std::string bytes;
    std::size_t length;
};

const lengthcase lengths[] = {
    {"UTF-8", "letteralone", "k", 1},
    {"UTF-8", "lineofapaste", "echo a\r", 1},
    {"UTF-8", "arrowandmore", "\x1B[Ax", 3},
    {"UTF-8", "pastestartandtext", "\x1B[200~echo", 6},
    {"UTF-8", "cyrillicletterandmore", "\xD0\xB9k", 2},
    {"UTF-8", "fourbytecharacterandmore", "\xF0\x9F\x98\x80\xF0", 4},
    {"UTF-8", "metaarrowandmore", "\x1B\x1B[Ak", 4},
    {"UTF-8", "altletterandmore", "\x1Bxy", 2},
    {"UTF-8", "x10mousereportandmore", "\x1B[M !!x", 6},
    {"UTF-8", "linuxconsolefunctiononeandmore", "\x1B[[Ax", 4},
    {"UTF-8", "shiftfunctiononeinss3formandmore", "\x1BO1;2Pq", 6},
    {"UTF-8", "strayfollowbyteandmore", "\x80k", 1},
    {"UTF-8", "brokencharacter", "\xD0k", 1},
    {"UTF-8", "brokencontrolsequence", "\x1B[1\x01k", 4},
    {"UTF-8", "loneescape", "\x1B", 0},
    {"UTF-8", "halfacyrillicletter", "\xD0", 0},
    {"KOI8-R", "twoletters", "\xD0\xB9", 1},
    {"KOI8-R", "altletterandmore", "\x1B\xC2\xC2", 2},
};

TEST(keylength, isthefirstkeysbytesandnomore)
{
    for (const lengthcase& c : lengths) {
        const platform::keygrammar grammar(c.charset);
        EXPECT_EQ(grammar.keylength(c.bytes), c.length) << c.charset << ": " << c.name;
    }
}

// How many bytes iconv takes as the first character of bytes, as the key
// grammar decided with it before it read UTF-8 itself: what decodes, 0 for
// what is not yet whole (EINVAL), 1 for what never will be (EILSEQ).
std::size_t iconvlength(iconv_t decoder, const std::string& bytes)
{
    ::iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    std::string in = bytes;
    char* inat = in.data();
    std::size_t inleft = in.size();
    std::array<char, 4> character{};
    char* out = character.data();
    std::size_t outleft = character.size();
    const std::size_t decoded = ::iconv(decoder, &inat, &inleft, &out, &outleft);
    const int error = errno;
    if (decoded != static_cast<std::size_t>(-1) || outleft == 0) {
        return in.size() - inleft;
    }
    return error == EINVAL ? 0 : 1;
}

// A UTF-8 character's length, read from its bytes, decides as iconv does:
// for every one- and two-byte input, and for three and four bytes made of
// bytes from each class (ASCII, each range of continuation bytes, each kind
// of lead, the bytes that lead nothing).
TEST(keylength, ofautf8characterisiconvs)
{
    const platform::keygrammar grammar("UTF-8");
    const iconv_t decoder = ::iconv_open("UCS-4LE", "UTF-8");
    ASSERT_NE(decoder, reinterpret_cast<iconv_t>(-1)); // NOLINT(performance-no-int-to-ptr): iconv's own value
    const auto same = [&](const std::string& bytes) {
        if (bytes[0] == '\x1B') {
            return true; // the grammar's own, not a character's
        }
        const std::size_t expected = iconvlength(decoder, bytes);
        const std::size_t found = grammar.keylength(bytes);
        EXPECT_EQ(found, expected) << ::testing::PrintToString(bytes);
        return found == expected;
    };
    for (int first = 0; first < 256; ++first) {
        same(std::string(1, static_cast<char>(first)));
        for (int second = 0; second < 256; ++second) {
            same({static_cast<char>(first), static_cast<char>(second)});
        }
    }
    const unsigned char classes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                     0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3,
                                     0xF4, 0xF5, 0xF7, 0xF8, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
    bool agreed = true;
    for (const unsigned char a : classes) {
        for (const unsigned char b : classes) {
            for (const unsigned char c : classes) {
                const std::string three{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
                agreed = same(three) && agreed;
                for (const unsigned char d : classes) {
                    agreed = same(three + static_cast<char>(d)) && agreed;
                }
                if (!agreed) {
                    break; // one message for the first difference is enough
                }
            }
        }
    }
    ::iconv_close(decoder);
}

// In multibyte sets other than UTF-8, whose characters' lengths only iconv
// knows, a character's key length is as long as iconv reads for it, and a
// character cut short is not yet whole: the set's characters of each length,
// each with a letter behind it, and each of its beginnings alone.
TEST(keylength, ofamultibytecharacterisiconvsinothersets)
{
    const struct {
        const char* charset;
        std::vector<std::string> characters;
    } sets[] = {
        // Hiragana a, half-width katakana a, a JIS X 0212 kanji.
        {"EUC-JP", {"\xA4\xA2", "\x8E\xB1", "\x8F\xB0\xA1"}},
        // A two-byte hanzi, and a four-byte sequence.
        {"GB18030", {"\xC4\xE3", "\x81\x30\x81\x30", "\x95\x32\x82\x36"}},
        {"BIG5", {"\xA4\x40", "\xA4\xA4"}},
    };
    for (const auto& set : sets) {
        const platform::keygrammar grammar(set.charset);
        const iconv_t decoder = ::iconv_open("UCS-4LE", set.charset);
        ASSERT_NE(decoder, reinterpret_cast<iconv_t>(-1)) // NOLINT(performance-no-int-to-ptr): iconv's own value
            << "iconv lacks " << set.charset;
        for (const std::string& character : set.characters) {
            for (std::size_t cut = 1; cut <= character.size(); ++cut) {
                const std::string bytes = cut < character.size() ? character.substr(0, cut) : character + "x";
                const std::size_t expected = iconvlength(decoder, bytes);
                EXPECT_EQ(expected, cut < character.size() ? 0 : character.size())
                    << set.charset << ": iconv reads " << ::testing::PrintToString(bytes) << " otherwise";
                EXPECT_EQ(grammar.keylength(bytes), expected) << set.charset << ": " << ::testing::PrintToString(bytes);
            }
        }
        ::iconv_close(decoder);
    }
}

// Every key that the terminfo entries of the terminals in use declare,
// arriving a byte at a time: no part of it is a whole key, so none of it is
// left for the shell, and once all of it is there it is whole. Three forms
// are whole only when the follow-up time has passed with nothing more: SCO's
// Escape '[' 'M' (F1) and Escape '[' '[' (Ctrl+Shift+F6), which begin a
// mouse report and a Linux console key, and rxvt's Shift keys, which end in
// '$', an intermediate byte.
struct terminfokey {
    const char* terminal;
    const char* capability;
    const char* bytes;
};

const terminfokey terminfokeys[] = {
#include "terminfokeys.inc"
};

bool endsbyfollowup(const std::string& key)
{
    return key == "\x1B[M" || key == "\x1B[["
        || (key.size() > 2 && key.compare(0, 2, "\x1B[") == 0 && key.back() == '$');
}

TEST(wholekey, takeseveryterminfokeywholeabyteatatime)
{
    const platform::keygrammar grammar("UTF-8");
    for (const terminfokey& c : terminfokeys) {
        const std::string key = c.bytes;
        for (std::size_t size = 1; size < key.size(); ++size) {
            EXPECT_FALSE(grammar.wholekey(key.substr(0, size)))
                << c.terminal << " " << c.capability << ": whole after " << size << " of " << key.size() << " bytes";
        }
        EXPECT_TRUE(grammar.wholekey(key) || endsbyfollowup(key)) << c.terminal << " " << c.capability;
        if (!endsbyfollowup(key)) {
            EXPECT_EQ(grammar.keylength(key + "k"), key.size())
                << c.terminal << " " << c.capability << ": the key's length, with a letter after it";
        }
    }
}

} // namespace

namespace {

// In a stateful set, UTF-7, a key's length is read from the set's initial
// state at every call: what one call left of a run of letters begun with
// '+' does not change what the next one reads.
TEST(keylength, inastatefulsetisthesameateverycall)
{
    const std::vector<std::string> keys = {"+BDk-", "+BD", "+BDk", "k", "+BDkEOQ-", "+", "-", "+BDk-"};
    std::vector<std::size_t> alone;
    alone.reserve(keys.size());
    for (const std::string& key : keys) {
        alone.push_back(platform::keygrammar("UTF-7").keylength(key));
    }
    const platform::keygrammar grammar("UTF-7");
    for (int round = 0; round < 2; ++round) {
        for (std::size_t at = 0; at < keys.size(); ++at) {
            EXPECT_EQ(grammar.keylength(keys[at]), alone[at]) << "round " << round << ", " << keys[at];
        }
    }
    EXPECT_EQ(alone[3], 1U);
}

} // namespace
