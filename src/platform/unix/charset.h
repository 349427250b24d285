#pragma once

// The character set of the terminal, for what is written to it and for the
// keys read from it.

#include <array>
#include <cstddef>
#include <string_view>

#include "converter.h"

namespace platform {

// Whether charset, as a locale or iconv names it, is UTF-8 ("UTF-8",
// "utf8").
bool isutf8(std::string_view charset);

// The Unicode characters of code page 866's bytes 0x80 to 0xFF.
extern const char16_t oemupper[128];

// Code page 866 text in UTF-8, through the table: no converter to load for
// the most common terminal. Writes at most 3 bytes for each byte of oem to
// utf8, and returns how many.
std::size_t oemtoutf8(std::string_view oem, char* utf8);

// Code page 866 text as wide characters, through the same table, one for
// each byte, into wide: what iconv converts from "WCHAR_T", its own form
// of a character, for which it loads no module.
void oemtowide(std::string_view oem, wchar_t* wide);

// A character set iconv knows, as it names it, and the converter that
// writes code page 866 text in it: the table for UTF-8; for any other set
// the table to wide characters and iconv from them, so that only the
// terminal set's own module is loaded, not code page 866's as well; none
// when iconv cannot.
struct terminalset {
    // Names longer than this are not taken for one.
    static constexpr std::size_t longestname = 63;
    std::array<char, longestname + 1> name = {'U', 'T', 'F', '-', '8'};
    converter fromwide{nullptr};
    bool utf8 = true;
    // ENOMEM where memory ran out deciding it, which leaves it UTF-8: what
    // a terminal shown nothing gets; or 0.
    int failure = 0;

    // Code page 866 text as a terminal in this set shows it, handed to
    // put(const char*, std::size_t) a piece at a time.
    template <typename sink>
    void show(std::string_view oem, sink&& put) const;
};

template <typename sink>
void terminalset::show(std::string_view oem, sink&& put) const
{
    constexpr std::size_t piece = 256;
    if (utf8) {
        std::array<char, 3 * piece> shown{};
        for (std::size_t at = 0; at < oem.size(); at += piece) {
            const std::size_t size = oem.size() - at < piece ? oem.size() - at : piece;
            put(shown.data(), oemtoutf8(std::string_view(oem.data() + at, size), shown.data()));
        }
        return;
    }
    std::array<wchar_t, piece> wide{};
    // One text, in pieces: a stateful set's ending comes once, at its end.
    for (std::size_t at = 0; at == 0 || at < oem.size(); at += piece) {
        const std::size_t size = oem.size() - at < piece ? oem.size() - at : piece;
        oemtowide(std::string_view(oem.data() + at, size), wide.data());
        fromwide.convert(reinterpret_cast<const char*>(wide.data()), size * sizeof(wchar_t), sizeof(wchar_t), put,
                         at + size >= oem.size());
    }
}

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
