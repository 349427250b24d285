// The terminal's character set, as the locale variables give it. The test
// setup installs ru_RU.UTF-8 and ru_RU.KOI8-R; the zz_ZZ names are installed
// nowhere.

#include "platform/unix/charset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
        EXPECT_EQ(platform::charsetfor(c.lcall, c.lcctype, c.lang), c.charset) << c.name;
    }
}

} // namespace
