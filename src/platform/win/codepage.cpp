// The code pages on Windows. A system whose code pages are those of a Russian
// one (or Windows 11, which gives the program the code pages its manifest
// asks for) translates with its own CharToOemA. Any other system's code pages
// would read the captions as other letters, or as UTF-8, so there the program
// names the two code pages itself.

#include "codepage.h"
#include "platform/platform.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>

#include <windows.h>

namespace {

// Appends source's size bytes, at most INT_MAX, in code page 866 to result.
bool appendoem(const char* source, int size, std::string& result)
{
    const std::string oem =
        platform::narrowed(platform::oemcodepage, platform::widened(platform::storedcodepage, source, size));
    result += oem;
    return !oem.empty();
}

} // namespace

namespace platform {

std::wstring widened(UINT from, const char* source, int size)
{
    const int length = ::MultiByteToWideChar(from, 0, source, size, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    if (::MultiByteToWideChar(from, 0, source, size, text.data(), length) != length) {
        return {};
    }
    return text;
}

std::string narrowed(UINT to, const std::wstring& text)
{
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    const auto size = static_cast<int>(text.size());
    const int length = ::WideCharToMultiByte(to, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string result(static_cast<std::size_t>(length), '\0');
    if (::WideCharToMultiByte(to, 0, text.data(), size, result.data(), length, nullptr, nullptr) != length) {
        return {};
    }
    return result;
}

std::string storedtooem(const char* source, std::size_t size)
{
    // Windows-1251 has one byte for each character, so the text may be cut
    // into pieces anywhere, each short enough for the system's int lengths.
    constexpr std::size_t piece = std::size_t{1} << 20;
    std::string result;
    for (std::size_t at = 0; at < size; at += piece) {
        const std::size_t count = std::min(piece, size - at);
        if (!appendoem(source + at, static_cast<int>(count), result)) {
            return {};
        }
    }
    return result;
}

void chartooem(const char* source, char* destination)
{
    if (::GetACP() == storedcodepage && ::GetOEMCP() == oemcodepage) {
        // Between these two code pages the translation is byte for byte.
        ::CharToOemA(source, destination);
        return;
    }
    // Through UTF-16, one character for each byte, and one byte out for
    // each: what does not fit, if anything, is left off.
    const std::size_t size = std::strlen(source);
    const std::string oem = storedtooem(source, size);
    const std::size_t kept = oem.size() < size ? oem.size() : size;
    std::memcpy(destination, oem.data(), kept);
    destination[kept] = '\0';
}

} // namespace platform
