// The code pages on Windows. A system whose code pages are those of a Russian
// one (or Windows 11, which gives the program the code pages its manifest
// asks for) translates with its own CharToOemA. Any other system's code pages
// would read the captions as other letters, or as UTF-8, so there the program
// names the two code pages itself.

#include "codepage.h"
#include "platform/platform.h"

#include <array>
#include <cstddef>

#include <windows.h>

namespace platform {

int widened(UINT from, const char* source, int size, wchar_t* into, int room)
{
    if (size <= 0) {
        return 0;
    }
    return ::MultiByteToWideChar(from, 0, source, size, into, room);
}

std::size_t storedtooem(const char* source, std::size_t size, char* destination)
{
    std::array<wchar_t, piece> wide{};
    std::size_t done = 0;
    while (done < size) {
        const int count = static_cast<int>(size - done < piece ? size - done : piece);
        const int units = widened(storedcodepage, source + done, count, wide.data(), count);
        if (units != count
            || ::WideCharToMultiByte(oemcodepage, 0, wide.data(), units, destination + done, count, nullptr, nullptr)
                != count) {
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    return done;
}

void chartooem(const char* source, char* destination)
{
    if (::GetACP() == storedcodepage && ::GetOEMCP() == oemcodepage) {
        // Between these two code pages the translation is byte for byte.
        ::CharToOemA(source, destination);
        return;
    }
    // Through UTF-16, one character for each byte, and one byte out for
    // each: what the system cannot translate, if anything, is left off.
    std::size_t size = 0;
    while (source[size] != '\0') {
        ++size;
    }
    destination[storedtooem(source, size, destination)] = '\0';
}

} // namespace platform
