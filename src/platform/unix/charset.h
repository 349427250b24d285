#pragma once

// The character set of the terminal, for what is written to it and for the
// keys read from it.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include <iconv.h>

namespace platform {

// What iconv_open gives when it has no converter.
inline const iconv_t noconverter =
    reinterpret_cast<iconv_t>(-1); // NOLINT(performance-no-int-to-ptr): iconv's own value

// An iconv converter, open for as long as this lives.
class converter {
public:
    // From one set to another, as iconv names them; none if iconv does not
    // know them.
    converter(const char* to, const char* from) : handle(::iconv_open(to, from)) {}
    // None.
    explicit converter(std::nullptr_t /*none*/) : handle(noconverter) {}
    converter(converter&& other) noexcept : handle(std::exchange(other.handle, noconverter)) {}
    ~converter();
    converter(const converter&) = delete;
    converter& operator=(const converter&) = delete;
    converter& operator=(converter&& other) noexcept;

    [[nodiscard]] bool open() const { return handle != noconverter; }

    // Converts all of text, a whole one: a character the set lacks is one
    // '?', and so is each byte of it when there is no converter.
    [[nodiscard]] std::string all(std::string_view text) const;

    // The converter for one conversion, which leaves it as it was made
    // (reset), so that each conversion starts whole.
    [[nodiscard]] iconv_t get() const { return handle; }
    void reset() const;

private:
    iconv_t handle;
};

// A character set iconv knows, as it names it, and the converter that
// writes code page 866 text in it; none when iconv cannot even do that for
// UTF-8.
struct terminalset {
    std::string name;
    converter fromoem;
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
