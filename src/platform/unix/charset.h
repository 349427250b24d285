#pragma once

// The character set of the terminal, for what is written to it and for the
// keys read from it.

#include <string>
#include <string_view>

#include "converter.h"

namespace platform {

// Whether charset, as a locale or iconv names it, is UTF-8 ("UTF-8",
// "utf8").
bool isutf8(const std::string& charset);

// Code page 866 text in UTF-8, through a table of the letters and signs of
// 866's upper half: no converter to load for the most common terminal.
std::string oemtoutf8(std::string_view oem);

// Code page 866 text as wide characters, through the same table: what
// iconv converts from "WCHAR_T", its own form of a character, for which it
// loads no module.
std::wstring oemtowide(std::string_view oem);

// A character set iconv knows, as it names it, and the converter that
// writes code page 866 text in it: the table for UTF-8; for any other set
// the table to wide characters and iconv from them, so that only the
// terminal set's own module is loaded, not code page 866's as well; none
// when iconv cannot.
struct terminalset {
    std::string name;
    converter fromwide;
    bool utf8 = false;

    // Code page 866 text as a terminal in this set shows it.
    [[nodiscard]] std::string shown(std::string_view oem) const
    {
        return utf8 ? oemtoutf8(oem) : fromwide.all(std::wstring_view(oemtowide(oem)));
    }
};

// The terminal's character set as the locale variables give it, decided on
// the first call and the same from then on:
// - the character set of the locale that LC_ALL, LC_CTYPE or LANG names (the
//   first of them set and not empty): the one its name spells (after the
//   dot, before any '@'), as other terminal programs read it, or where the
//   name spells none, that of the locale installed under it;
// - UTF-8 in the C or POSIX locale, with no locale variable, with a name
//   that gives no character set, and with one iconv does not know: a
//   terminal there is almost always a UTF-8 one.
const terminalset& terminalcharset();

// The same decision from the variables' values; a null or empty one is
// unset.
terminalset charsetfor(const char* lcall, const char* lcctype, const char* lang);

} // namespace platform
