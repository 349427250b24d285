// The code pages on Windows. A system whose code pages are those of a Russian
// one (or Windows 11, which gives the program the code pages its manifest
// asks for) translates with its own CharToOemA. Any other system's code pages
// would read the captions as other letters, or as UTF-8, so there the program
// names the two code pages itself.

#include "codepages.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

namespace {

// Appends source's size bytes, at most INT_MAX, in code page 866 to result.
bool appendoem(const char* source, int size, std::string& result)
{
    const std::wstring text = platform::widened(platform::storedcodepage, source, size);
    if (text.empty()) {
        return false;
    }
    const auto wide = static_cast<int>(text.size());
    const int length = ::WideCharToMultiByte(platform::oemcodepage, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return false;
    }
    const std::size_t at = result.size();
    result.resize(at + static_cast<std::size_t>(length));
    return ::WideCharToMultiByte(platform::oemcodepage, 0, text.data(), wide, result.data() + at, length, nullptr,
                                 nullptr)
        == length;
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

std::string chartooem(const char* source)
{
    const std::size_t size = std::strlen(source);
    if (::GetACP() != storedcodepage || ::GetOEMCP() != oemcodepage) {
        return storedtooem(source, size);
    }
    // Between these two code pages the translation is byte for byte: the
    // result fits in the source's length, and its NUL is looked for no
    // further than that.
    std::vector<char> buffer(size + 1, '\0');
    ::CharToOemA(source, buffer.data());
    return {buffer.data(), ::strnlen(buffer.data(), size)};
}

} // namespace platform
