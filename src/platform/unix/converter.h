#pragma once

// An iconv converter: from one character set to another, for the terminal's
// output and for the keys read from it.

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <type_traits>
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
    // know them, or has no memory for them (error then says ENOMEM).
    converter(const char* to, const char* from) noexcept
        : handle(::iconv_open(to, from)), error(handle == noconverter ? errno : 0)
    {
    }
    // None.
    explicit converter(std::nullptr_t /*none*/) noexcept : handle(noconverter) {}
    converter(converter&& other) noexcept
        : handle(std::exchange(other.handle, noconverter)), error(std::exchange(other.error, 0))
    {
    }
    ~converter();
    converter(const converter&) = delete;
    converter& operator=(const converter&) = delete;
    converter& operator=(converter&& other) noexcept;

    [[nodiscard]] bool open() const { return handle != noconverter; }
    // Why iconv_open gave none: its errno, or 0.
    [[nodiscard]] int failure() const { return error; }

    // Converts size bytes at data, whose characters are unit bytes each,
    // handing the result to put(const char*, std::size_t) a piece at a
    // time: one '?' for each character the set lacks; and at the text's
    // end (last), what ends a text in the set, if anything, so that the
    // converter is back in its initial state. A text may come in several
    // pieces, each but the last with last false. Without a converter, each character
    // outside ASCII is one '?'. unit is 1 or sizeof(wchar_t).
    template <typename sink>
    void convert(const char* data, std::size_t size, std::size_t unit, sink&& put, bool last = true) const;

    // The converter for one conversion, which leaves it as it was made
    // (reset), so that each conversion starts whole.
    [[nodiscard]] iconv_t get() const { return handle; }
    void reset() const;

private:
    iconv_t handle;
    int error = 0;
};

template <typename sink>
void converter::convert(const char* data, std::size_t size, std::size_t unit, sink&& put, bool last) const
{
    std::array<char, 256> chunk{};
    if (!open()) {
        std::size_t filled = 0;
        for (std::size_t at = 0; at + unit <= size; at += unit) {
            // A byte, or a wide character in the machine's order, as
            // iconv's own form (WCHAR_T) has it.
            unsigned long value = static_cast<unsigned char>(data[at]);
            if (unit == sizeof(wchar_t)) {
                std::make_unsigned_t<wchar_t> wide = 0;
                std::memcpy(&wide, data + at, sizeof wide);
                value = wide;
            }
            chunk[filled++] = value < 0x80 ? static_cast<char>(value) : '?';
            if (filled == chunk.size()) {
                put(chunk.data(), filled);
                filled = 0;
            }
        }
        if (filled > 0) {
            put(chunk.data(), filled);
        }
        return;
    }
    // iconv's input is not const; it only reads it.
    char* inat = const_cast<char*>(data);
    std::size_t inleft = size;
    for (bool ending = false;;) {
        char* out = chunk.data();
        std::size_t outleft = chunk.size();
        // With no input left, the converter writes what ends the text in
        // the set, if anything, and is back in its initial state.
        const std::size_t converted = ending ? ::iconv(handle, nullptr, nullptr, &out, &outleft)
                                             : ::iconv(handle, &inat, &inleft, &out, &outleft);
        const int cause = errno;
        if (outleft < chunk.size()) {
            put(chunk.data(), chunk.size() - outleft);
        }
        if (converted != static_cast<std::size_t>(-1) || (ending && cause != E2BIG)) {
            if (ending || !last) {
                return;
            }
            ending = true;
        } else if (cause != E2BIG) {
            // A character the set lacks (EILSEQ), or one cut short (EINVAL).
            put("?", 1);
            const std::size_t skipped = inleft < unit ? inleft : unit;
            inat += skipped;
            inleft -= skipped;
        }
    }
}

} // namespace platform
