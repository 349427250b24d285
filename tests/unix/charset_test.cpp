// The terminal's character set, as the locale variables give it, and its
// converter. The test
// setup installs ru_RU.UTF-8 and ru_RU.KOI8-R; the zz_ZZ names are installed
// nowhere.

#include "platform/unix/charset.h"

#include "converted.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using harness::all;
using harness::shown;
using harness::utf8of;

struct variables {
    const char* name;
    const char* lcall;
    const char* lcctype;
    const char* lang;
    std::string charset;
};

TEST(charset, followsthelocaleitsnameoritsfallback)
{
    const variables cases[] = {
        // An installed locale: its own character set.
        {"installedutf8", "ru_RU.UTF-8", nullptr, nullptr, "UTF-8"},
        {"installedkoi8r", "ru_RU.KOI8-R", nullptr, nullptr, "KOI8-R"},
        {"cutf8", nullptr, nullptr, "C.UTF-8", "UTF-8"},
        // Not installed: the character set the name gives.
        {"namedutf8", nullptr, nullptr, "zz_ZZ.UTF-8", "UTF-8"},
        {"namedkoi8r", "zz_ZZ.KOI8-R", nullptr, nullptr, "KOI8-R"},
        {"namedwithmodifier", nullptr, "zz_ZZ.ISO-8859-5@cyrillic", nullptr, "ISO-8859-5"},
        // UTF-8 where nothing better is known.
        {"clocale", "C", nullptr, nullptr, "UTF-8"},
        {"posixlocale", nullptr, "POSIX", nullptr, "UTF-8"},
        {"novariables", nullptr, nullptr, nullptr, "UTF-8"},
        {"nocharsetinthename", nullptr, nullptr, "zz_ZZ", "UTF-8"},
        {"charseticonvdoesnotknow", "zz_ZZ.NOSUCHSET", nullptr, nullptr, "UTF-8"},
        // LC_ALL before LC_CTYPE before LANG, and an empty one is unset.
        {"lcallfirst", "zz_ZZ.KOI8-R", "zz_ZZ.CP1251", "zz_ZZ.UTF-8", "KOI8-R"},
        {"lcctypebeforelang", nullptr, "zz_ZZ.CP1251", "zz_ZZ.UTF-8", "CP1251"},
        {"emptyisunset", "", "", "zz_ZZ.KOI8-R", "KOI8-R"},
        {"emptylcallbeforeclocale", "", "C", "zz_ZZ.KOI8-R", "UTF-8"},
    };
    for (const variables& c : cases) {
        const platform::terminalset decided = platform::charsetfor(c.lcall, c.lcctype, c.lang);
        EXPECT_EQ(std::string(decided.name.data()), c.charset) << c.name;
        // What it shows of a caption is what iconv makes of it in that set.
        const std::string caption = "\x8F\xA5\xE0\xA2\xEB\xA9 \xE1\xAF\xA8\xE1\xAE\xAA: ";
        EXPECT_EQ(shown(decided, caption), all(platform::converter(c.charset.c_str(), "CP866"), caption)) << c.name;
    }
}

// The table that shows code page 866 on a UTF-8 terminal is iconv's
// decoding, byte for byte.
TEST(oemtoutf8, isiconvsdecodingofeverybyte)
{
    const platform::converter iconvs("UTF-8", "CP866");
    ASSERT_TRUE(iconvs.open());
    for (int byte = 0; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(utf8of(one), all(iconvs, one)) << "byte " << byte;
    }
    EXPECT_EQ(utf8of("\x8F\xA5 12 \xE0"), all(iconvs, "\x8F\xA5 12 \xE0"));
}

// A terminal in a set other than UTF-8 shows code page 866 through the
// table to wide characters and iconv from them, which loads only the set's
// own module: the same bytes as iconv's conversion from code page 866, for
// each byte alone and for all of them in one text, in every set the tests
// name, Cyrillic or not, stateful or not.
TEST(terminalset, showsoemtextasiconvfromcp866does)
{
    std::string everybyte;
    for (int byte = 1; byte < 256; ++byte) {
        everybyte += static_cast<char>(byte);
    }
    for (const char* name : {"KOI8-R", "KOI8-U", "CP1251", "ISO-8859-5", "CP866", "GB18030", "ISO-2022-JP",
                             "ISO-8859-1", "ISO-8859-15", "UTF-7"}) {
        const platform::terminalset set =
            platform::charsetfor((std::string("zz_ZZ.") + name).c_str(), nullptr, nullptr);
        ASSERT_EQ(std::string(set.name.data()), name);
        const platform::converter fromoem(name, "CP866");
        ASSERT_TRUE(fromoem.open()) << name;
        EXPECT_EQ(shown(set, everybyte), all(fromoem, everybyte)) << name;
        // Longer than what is converted at a time: one text all the same,
        // a stateful set's ending only at its end.
        std::string thrice = everybyte;
        thrice += everybyte;
        thrice += everybyte;
        EXPECT_EQ(shown(set, thrice), all(fromoem, thrice)) << name << ", three times over";
        for (const char c : everybyte) {
            const std::string one(1, c);
            EXPECT_EQ(shown(set, one), all(fromoem, one))
                << name << ", byte " << static_cast<int>(static_cast<unsigned char>(c));
        }
    }
}

// Without a converter, each wide character outside ASCII is one '?'.
TEST(converter, withoutaconvertershowsawidecharacteroutsideasciiasaquestionmark)
{
    EXPECT_EQ(all(platform::converter(nullptr), std::wstring_view(L"\u041F\u0435 12 \u0440")), "?? 12 ?");
}

// A converter kept for the run ends each text whole, and starts the next one
// from its initial state: UTF-7 ends a run of letters with '-' only once the
// conversion is ended, and starts a new one with '+' (a space ends it too).
TEST(converter, endseachtextwholeandstartsthenextafresh)
{
    const platform::converter toutf7("UTF-7", "CP866");
    ASSERT_TRUE(toutf7.open());
    EXPECT_EQ(all(toutf7, "\x8F"), "+BB8-");
    EXPECT_EQ(all(toutf7, "\x8F"), "+BB8-");
    EXPECT_EQ(all(toutf7, "1 \x8F 2"), "1 +BB8 2");
}

// A text longer than what the converter writes at a time comes out whole,
// a stateful set's ending included: 400 Cyrillic letters are 800 bytes of
// UTF-8, and 400 kana in ISO-2022-JP end with the escape back to ASCII.
TEST(converter, convertsatextlongerthanitschunkwhole)
{
    const platform::converter toutf8("UTF-8", "CP866");
    ASSERT_TRUE(toutf8.open());
    std::string cyrillic;
    std::string expected;
    for (int letter = 0; letter < 400; ++letter) {
        cyrillic += "\x8F";
        expected += "\xD0\x9F";
    }
    EXPECT_EQ(all(toutf8, cyrillic), expected);

    const platform::converter tojis("ISO-2022-JP", "UTF-8");
    ASSERT_TRUE(tojis.open());
    std::string kana;
    std::string jis = "\x1B$B";
    for (int letter = 0; letter < 400; ++letter) {
        kana += "\xE3\x81\x82";
        jis += "$\"";
    }
    EXPECT_EQ(all(tojis, kana + "!"), jis + "\x1B(B!");
}

TEST(converter, showsacharacterthesetlacksasonequestionmark)
{
    const struct {
        const char* name;
        platform::converter converter;
    } cases[] = {
        {"latin1", platform::converter("ISO-8859-1", "CP866")},
        {"noconverter", platform::converter(nullptr)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(all(c.converter, "\x8F\xA5 12 \xE0"), "?? 12 ?") << c.name;
    }
}

} // namespace
