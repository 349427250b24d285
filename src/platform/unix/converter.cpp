// An iconv converter, and whole texts converted with it.

#include "converter.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include <iconv.h>

namespace platform {

converter::~converter()
{
    if (open()) {
        ::iconv_close(handle);
    }
}

converter& converter::operator=(converter&& other) noexcept
{
    if (this != &other) {
        if (open()) {
            ::iconv_close(handle);
        }
        handle = std::exchange(other.handle, noconverter);
    }
    return *this;
}

void converter::reset() const
{
    if (open()) {
        ::iconv(handle, nullptr, nullptr, nullptr, nullptr);
    }
}

std::string converter::all(std::string_view text) const
{
    if (!open()) {
        std::string result;
        for (const char c : text) {
            result += static_cast<unsigned char>(c) < 0x80 ? c : '?';
        }
        return result;
    }
    return convert(text.data(), text.size(), 1);
}

std::string converter::all(std::wstring_view text) const
{
    if (!open()) {
        std::string result;
        for (const wchar_t c : text) {
            result += c >= 0 && c < 0x80 ? static_cast<char>(c) : '?';
        }
        return result;
    }
    return convert(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t), sizeof(wchar_t));
}

std::string converter::convert(const char* data, std::size_t size, std::size_t unit) const
{
    std::string result;
    result.reserve(size / unit * 2);
    // iconv's input is not const; it only reads it.
    char* inat = const_cast<char*>(data);
    std::size_t inleft = size;
    std::array<char, 256> chunk{};
    for (bool ending = false;;) {
        char* out = chunk.data();
        std::size_t outleft = chunk.size();
        // With no input left, the converter writes what ends the text in
        // the set, if anything, and is back in its initial state.
        const std::size_t converted = ending ? ::iconv(handle, nullptr, nullptr, &out, &outleft)
                                             : ::iconv(handle, &inat, &inleft, &out, &outleft);
        const int error = errno;
        result.append(chunk.data(), chunk.size() - outleft);
        if (converted != static_cast<std::size_t>(-1) || (ending && error != E2BIG)) {
            if (ending) {
                return result;
            }
            ending = true;
        } else if (error != E2BIG) {
            // A character the set lacks (EILSEQ), or one cut short (EINVAL).
            result += '?';
            const std::size_t skipped = inleft < unit ? inleft : unit;
            inat += skipped;
            inleft -= skipped;
        }
    }
}

} // namespace platform
