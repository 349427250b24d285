// Standard output on Windows: a console shows the code page 866 text as the
// letters its bytes stand for, whatever code page the console or the system
// is set to; a file or a pipe gets the 866 bytes.
//
// Standard error gets the program's words, ASCII, and the system's reason,
// which may be in the system's own language: a console shows its letters, a
// file or a pipe gets them in the OEM code page, as cmd's own messages.

#include "output.h"
#include "codepage.h"
#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <windows.h>

namespace {

// The system's text for a Windows error code in the language given (0: the
// system's own, as FormatMessage chooses it), or nothing.
std::wstring message(DWORD code, DWORD language)
{
    wchar_t* text = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring result = length > 0 ? std::wstring(text, length) : std::wstring();
    ::LocalFree(text);
    return result;
}

// Whether handle is a console, not a file, a pipe, or no handle at all.
bool isconsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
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
        return platform::systemreason(ERROR_ARITHMETIC_OVERFLOW);
    }
    const std::wstring text = platform::widened(platform::oemcodepage, data, static_cast<int>(size));
    if (text.empty()) {
        return platform::systemreason(::GetLastError());
    }
    return platform::writewhole(console, text);
}

} // namespace

namespace platform {

std::string systemreason(DWORD code)
{
    return reason(code, message);
}

std::string reason(DWORD code, messagelookup look)
{
    std::wstring text = look(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (text.empty()) {
        text = look(code, 0);
    }
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.')) {
        text.pop_back();
    }
    const std::string result = narrowed(CP_UTF8, text);
    return result.empty() ? "error " + std::to_string(code) : result;
}

const char* writeout(const char* data, std::size_t size)
{
    // The reason lasts until the next call.
    static std::string said;
    said = writeouttext(data, size);
    return said.empty() ? nullptr : said.c_str();
}

std::string writeouttext(const char* data, std::size_t size)
{
    // Every run goes one way or the other whole, and nothing waits in the C
    // runtime's buffer to cross with what goes to the console.
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (isconsole(out)) {
        return writeconsole(out, data, size);
    }
    // A file or a pipe: through the C runtime's stdout, in text mode, so each
    // line end becomes CR LF, as Windows programs write text. Where the
    // runtime's write met an error of the system's, the system's reason: for
    // a pipe that is being closed the runtime itself says only EINVAL.
    errno = 0;
    ::SetLastError(ERROR_SUCCESS);
    if (std::fwrite(data, 1, size, stdout) != size || std::fflush(stdout) != 0) {
        const DWORD code = ::GetLastError();
        return code != ERROR_SUCCESS ? systemreason(code) : std::strerror(errno != 0 ? errno : EIO);
    }
    return {};
}

std::string writewhole(HANDLE console, const std::wstring& text, consolewriter write)
{
    const wchar_t* left = text.data();
    auto leftsize = static_cast<DWORD>(text.size());
    while (leftsize > 0) {
        DWORD written = 0;
        if (write(console, left, leftsize, &written, nullptr) == 0) {
            return systemreason(::GetLastError());
        }
        if (written == 0) {
            // A success that writes nothing would never end; the system has
            // no reason to give for it.
            return systemreason(ERROR_WRITE_FAULT);
        }
        left += written;
        leftsize -= written;
    }
    return {};
}

void writeerror(std::string_view line)
{
    const std::wstring wide =
        line.empty() ? std::wstring() : widened(CP_UTF8, line.data(), static_cast<int>(line.size()));
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (isconsole(error)) {
        // All of it, as for standard output; where that fails, there is
        // nowhere left to say so.
        static_cast<void>(writewhole(error, wide));
        return;
    }
    // In text mode, so that the line end is CR LF.
    const std::string oem = narrowed(CP_OEMCP, wide);
    std::fwrite(oem.data(), 1, oem.size(), stderr);
    std::fflush(stderr);
}

} // namespace platform
