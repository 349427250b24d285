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
    std::string result;
    if (!open()) {
        for (const char c : text) {
            result += static_cast<unsigned char>(c) < 0x80 ? c : '?';
        }
        return result;
    }
    result.reserve(text.size() * 2);
    std::string in(text);
    char* inat = in.data();
    std::size_t inleft = in.size();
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
            ++inat;
            --inleft;
        }
    }
}

} // namespace platform
