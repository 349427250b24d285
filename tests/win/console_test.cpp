// The console writer, given a console that takes part of a text each call:
// it goes on from where each write stopped, and says why one failed.

#include "platform/win/output.h"

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

namespace {

// What the stand-in console was given, and how it takes what comes.
std::wstring shown;
DWORD mosteach = 0;
bool fails = false;

BOOL WINAPI partialconsole(HANDLE /*console*/, const VOID* text, DWORD size, LPDWORD written, LPVOID /*reserved*/)
{
    if (fails) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *written = size < mosteach ? size : mosteach;
    shown.append(static_cast<const wchar_t*>(text), *written);
    return TRUE;
}

struct consolecase {
    const char* name;
    DWORD mosteach;
    bool fails;
    bool written;
};

TEST(console, writesallofatextthatittakesinparts)
{
    const std::wstring text = L"Первый список: 0 2 4 6 8 10 12 14 16 18 \n";
    const consolecase cases[] = {
        {"alltext", 1000, false, true},        {"afewcharactersacall", 3, false, true},
        {"onecharacteracall", 1, false, true}, {"nothingtaken", 0, false, false},
        {"afailedwrite", 3, true, false},
    };
    for (const consolecase& c : cases) {
        shown.clear();
        mosteach = c.mosteach;
        fails = c.fails;
        const std::string failure = platform::writewhole(nullptr, text, partialconsole);
        if (c.written) {
            EXPECT_EQ(failure, "") << c.name;
            EXPECT_TRUE(shown == text) << c.name << ": the console was not given the text once, in order";
        } else {
            EXPECT_NE(failure, "") << c.name << ": a write that failed was not said";
        }
    }
}

} // namespace
