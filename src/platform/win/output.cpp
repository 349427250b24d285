// Standard output on Windows: a console shows the code page 866 text as the
// letters its bytes stand for, whatever code page the console or the system
// is set to; a file or a pipe gets the 866 bytes, with CR LF line ends.
//
// Standard error gets the program's words, ASCII, and the system's reason,
// which may be in the system's own language: a console shows its letters, a
// file or a pipe gets them in the OEM code page, as cmd's own messages.
//
// Each text goes a piece at a time through buffers of fixed size.

#include "output.h"
#include "codepage.h"
#include "platform/platform.h"

#include <array>
#include <cstddef>
#include <string_view>

#include <windows.h>

namespace {

// The reason of the last failed writeout, which lasts until the next call.
platform::reasontext writefailure{}; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// The system's text for a Windows error code in the language given (0: the
// system's own, as FormatMessage chooses it), or nothing, also where it is
// longer than room.
DWORD message(DWORD code, DWORD language, wchar_t* into, DWORD room)
{
    return ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, language, into,
                            room, nullptr);
}

// Whether handle is a console, not a file, a pipe, or no handle at all.
bool isconsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

// Writes all size units of data (bytes to a file, UTF-16 units to a
// console) through write, WriteFile or a console writer, going on from where
// each write stopped. Returns ERROR_SUCCESS or the system's error code.
template <typename unit, typename writer>
DWORD writeeach(writer write, HANDLE to, const unit* data, DWORD size)
{
    while (size > 0) {
        DWORD written = 0;
        if (write(to, data, size, &written, nullptr) == 0) {
            return ::GetLastError();
        }
        if (written == 0) {
            // A success that writes nothing would never end; the system has
            // no reason to give for it.
            return ERROR_WRITE_FAULT;
        }
        data += written;
        size -= written;
    }
    return ERROR_SUCCESS;
}

// Shows code page 866 text on the console as UTF-16, which the console draws
// as the letters themselves. The bytes are decoded with the code page they
// were translated into, not with the console's nor the system's own.
DWORD writeconsole(HANDLE console, const char* data, std::size_t size)
{
    std::array<wchar_t, platform::piece> wide{};
    for (std::size_t done = 0; done < size;) {
        const int count = static_cast<int>(size - done < platform::piece ? size - done : platform::piece);
        const int units = platform::widened(platform::oemcodepage, data + done, count, wide.data(), count);
        if (units <= 0) {
            return ::GetLastError();
        }
        if (const DWORD failed = platform::writewhole(console, wide.data(), static_cast<DWORD>(units))) {
            return failed;
        }
        done += static_cast<std::size_t>(count);
    }
    return ERROR_SUCCESS;
}

// How many of size UTF-8 bytes, at most platform::piece, make whole
// characters: a piece is not cut inside one, but for a run of bytes that
// are no character's start, which the system decodes as invalid anyway.
std::size_t wholecharacters(const char* text, std::size_t size)
{
    if (size <= platform::piece) {
        return size;
    }
    std::size_t cut = platform::piece;
    const auto continues = [text](std::size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0U) == 0x80U; };
    while (cut > platform::piece - 3 && continues(cut)) {
        --cut;
    }
    return continues(cut) ? platform::piece : cut;
}

} // namespace

namespace platform {

DWORD writewhole(HANDLE console, const wchar_t* text, DWORD size, consolewriter write)
{
    return writeeach(write, console, text, size);
}

DWORD writetext(HANDLE file, const char* data, std::size_t size)
{
    // Room for a piece whose every byte is a line end.
    std::array<char, 2 * piece> lines{};
    std::size_t used = 0;
    for (std::size_t at = 0; at < size; ++at) {
        if (data[at] == '\n') {
            lines[used++] = '\r';
        }
        lines[used++] = data[at];
        if (used >= lines.size() - 1 || at + 1 == size) {
            if (const DWORD failed = writeeach(::WriteFile, file, lines.data(), static_cast<DWORD>(used))) {
                return failed;
            }
            used = 0;
        }
    }
    return ERROR_SUCCESS;
}

const char* systemreason(DWORD code, reasontext& into)
{
    return reason(code, message, into);
}

const char* reason(DWORD code, messagelookup look, reasontext& into)
{
    std::array<wchar_t, messageroom> text{};
    DWORD length = look(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text.data(), messageroom);
    if (length == 0) {
        length = look(code, 0, text.data(), messageroom);
    }
    length = length < messageroom ? length : messageroom;
    while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r' || text[length - 1] == L'.')) {
        --length;
    }
    // Every UTF-16 unit is at most three bytes of UTF-8.
    const int size = length == 0 ? 0
                                 : ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(length), into.data(),
                                                         static_cast<int>(into.size() - 1), nullptr, nullptr);
    if (size > 0) {
        into[static_cast<std::size_t>(size)] = '\0';
        return into.data();
    }
    // "error N", the digits written from the end.
    std::array<char, 10> digits{};
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + code % 10);
        code /= 10;
    } while (code != 0);
    std::size_t at = 0;
    for (const char c : std::string_view("error ")) {
        into[at++] = c;
    }
    while (count > 0) {
        into[at++] = digits[--count];
    }
    into[at] = '\0';
    return into.data();
}

const char* writeout(const char* data, std::size_t size)
{
    // Every run goes one way or the other whole.
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const DWORD failed = isconsole(out) ? writeconsole(out, data, size) : writetext(out, data, size);
    return failed == ERROR_SUCCESS ? nullptr : systemreason(failed, writefailure);
}

void writeerror(std::string_view line)
{
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    const bool console = isconsole(error);
    std::array<wchar_t, piece> wide{};
    // Every UTF-16 unit is at most three bytes in any OEM code page, UTF-8
    // among them.
    std::array<char, 3 * piece> oem{};
    while (!line.empty()) {
        const std::size_t count = wholecharacters(line.data(), line.size());
        const int units =
            widened(CP_UTF8, line.data(), static_cast<int>(count), wide.data(), static_cast<int>(wide.size()));
        line.remove_prefix(count);
        // Where a piece fails, there is nowhere left to say so.
        if (console) {
            static_cast<void>(writewhole(error, wide.data(), static_cast<DWORD>(units)));
            continue;
        }
        const int bytes = units == 0 ? 0
                                     : ::WideCharToMultiByte(CP_OEMCP, 0, wide.data(), units, oem.data(),
                                                             static_cast<int>(oem.size()), nullptr, nullptr);
        static_cast<void>(writetext(error, oem.data(), static_cast<std::size_t>(bytes)));
    }
}

} // namespace platform
