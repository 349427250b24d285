// The console writer, given a console that takes part of a text each call:
// it goes on from where each write stopped, and says why one failed. And the
// system's reason for a failure, in English or in the system's language.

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

// A stand-in for the system's texts: which languages it has, and what it
// says in them.
bool hasenglish = true;
bool hasown = true;

std::wstring texts(DWORD /*code*/, DWORD language)
{
    if (language == MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)) {
        return hasenglish ? L"Access is denied.\r\n" : L"";
    }
    return hasown ? L"Отказано в доступе.\r\n" : L"";
}

TEST(reason, isinenglishorelseinthesystemsownlanguage)
{
    // ERROR_ACCESS_DENIED, whose definition's suffix clang-tidy would report.
    constexpr DWORD denied = 5;
    const struct {
        const char* name;
        bool english;
        bool own;
        std::string said;
    } cases[] = {
        {"english", true, true, "Access is denied"},
        {"noenglish", false, true,
         "\xD0\x9E\xD1\x82\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xB0\xD0\xBD\xD0\xBE \xD0\xB2 "
         "\xD0\xB4\xD0\xBE\xD1\x81\xD1\x82\xD1\x83\xD0\xBF\xD0\xB5"},
        {"notext", false, false, "error 5"},
    };
    for (const auto& c : cases) {
        hasenglish = c.english;
        hasown = c.own;
        EXPECT_EQ(platform::reason(denied, texts), c.said) << c.name;
    }
}

} // namespace
