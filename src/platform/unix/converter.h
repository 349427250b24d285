#pragma once

// An iconv converter: from one character set to another, for the terminal's
// output and for the keys read from it.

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
    // The same for wide characters, for a converter from "WCHAR_T": one '?'
    // for each character the set lacks, or each one outside ASCII when
    // there is no converter.
    [[nodiscard]] std::string all(std::wstring_view text) const;

    // The converter for one conversion, which leaves it as it was made
    // (reset), so that each conversion starts whole.
    [[nodiscard]] iconv_t get() const { return handle; }
    void reset() const;

private:
    // Converts size bytes at data, whose characters are unit bytes each.
    [[nodiscard]] std::string convert(const char* data, std::size_t size, std::size_t unit) const;

    iconv_t handle;
};

} // namespace platform
