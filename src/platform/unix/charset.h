#pragma once

// The character set of the terminal, for what is written to it and for the
// keys read from it.

#include <string>

#include <iconv.h>

namespace platform {

// What iconv_open gives when it has no converter.
inline const iconv_t noconverter =
    reinterpret_cast<iconv_t>(-1); // NOLINT(performance-no-int-to-ptr): iconv's own value

// The terminal's character set as the locale variables give it, decided on
// the first call and the same from then on:
// - the character set of the locale that LC_ALL, LC_CTYPE or LANG names (the
//   first of them set and not empty), when that locale is installed;
// - when it is not, the character set its name gives (after the dot, before
//   any '@'), as other terminal programs read it;
// - UTF-8 in the C or POSIX locale, with no locale variable, with a name
//   that gives no character set, and with one iconv does not know: a
//   terminal there is almost always a UTF-8 one.
const std::string& terminalcharset();

// The same decision from the variables' values; a null or empty one is
// unset.
std::string charsetfor(const char* lcall, const char* lcctype, const char* lang);

} // namespace platform
