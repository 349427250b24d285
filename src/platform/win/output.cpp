// Standard output on Windows: a console shows the code page 866 text as the
// letters its bytes stand for, whatever code page the console or the system
// is set to; a file or a pipe gets the 866 bytes.
//
// Standard error is left to the C runtime as it is: the program's own words
// there are ASCII, the same in every code page, and so is the reason below.

#include "codepages.h"
#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include <windows.h>

namespace {

// The system's reason for a Windows error code. In English, so that standard
// error, which the C runtime writes as it is, shows it on any console; the
// line end and the full stop that the system adds are left off.
std::string reason(DWORD code)
{
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    ::LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == '.')) {
        result.pop_back();
    }
    return result;
}

// Shows code page 866 text on the console as UTF-16, which the console draws
// as the letters themselves. The bytes are decoded with the code page they
// were translated into, not with the console's nor the system's own.
std::string writeconsole(HANDLE console, const char* data, std::size_t size)
{
    if (size == 0) {
        return {};
    }
    if (size > INT_MAX) {
        return reason(ERROR_ARITHMETIC_OVERFLOW);
    }
    const std::wstring text = platform::widened(platform::oemcodepage, data, static_cast<int>(size));
    if (text.empty()) {
        return reason(::GetLastError());
    }
    const wchar_t* left = text.data();
    auto leftsize = static_cast<DWORD>(text.size());
    while (leftsize > 0) {
        DWORD written = 0;
        if (::WriteConsoleW(console, left, leftsize, &written, nullptr) == 0) {
            return reason(::GetLastError());
        }
        if (written == 0) {
            // A success that writes nothing would never end; the system has
            // no reason to give for it.
            return reason(ERROR_WRITE_FAULT);
        }
        left += written;
        leftsize -= written;
    }
    return {};
}

} // namespace

namespace platform {

std::string writeout(const char* data, std::size_t size)
{
    // Every run goes one way or the other whole, and nothing waits in the C
    // runtime's buffer to cross with what goes to the console.
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (out != nullptr && out != INVALID_HANDLE_VALUE && ::GetConsoleMode(out, &mode) != 0) {
        return writeconsole(out, data, size);
    }
    // A file or a pipe: through the C runtime's stdout, in text mode, so each
    // line end becomes CR LF, as Windows programs write text.
    errno = 0;
    if (std::fwrite(data, 1, size, stdout) != size || std::fflush(stdout) != 0) {
        return std::strerror(errno != 0 ? errno : EIO);
    }
    return {};
}

} // namespace platform
