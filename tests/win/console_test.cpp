// The console writer, given a console that takes part of a text each call:
// it goes on from where each write stopped, and says why one failed. And the
// system's reason for a failure, in English or in the system's language,
// and what standard error gets in a file.

#include "platform/platform.h"
#include "platform/win/output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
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

// ERROR_SUCCESS and ERROR_ACCESS_DENIED, whose definitions' suffix
// clang-tidy would report.
constexpr DWORD success = 0;
constexpr DWORD denied = 5;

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
        const DWORD failure =
            platform::writewhole(nullptr, text.data(), static_cast<DWORD>(text.size()), partialconsole);
        if (c.written) {
            EXPECT_EQ(failure, success) << c.name;
            EXPECT_TRUE(shown == text) << c.name << ": the console was not given the text once, in order";
        } else {
            EXPECT_NE(failure, success) << c.name << ": a write that failed was not said";
        }
    }
}

// A stand-in for the system's texts: which languages it has, and what it
// says in them.
bool hasenglish = true;
bool hasown = true;

// Gives text into a buffer of room units, as FormatMessageW does: nothing
// where it does not fit.
DWORD give(const std::wstring& text, wchar_t* into, DWORD room)
{
    if (text.size() >= room) {
        return 0;
    }
    std::copy(text.begin(), text.end(), into);
    into[text.size()] = L'\0';
    return static_cast<DWORD>(text.size());
}

DWORD texts(DWORD /*code*/, DWORD language, wchar_t* into, DWORD room)
{
    if (language == MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)) {
        return hasenglish ? give(L"Access is denied.\r\n", into, room) : 0;
    }
    return hasown ? give(L"Отказано в доступе.\r\n", into, room) : 0;
}

TEST(reason, isinenglishorelseinthesystemsownlanguage)
{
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
        platform::reasontext into{};
        EXPECT_EQ(platform::reason(denied, texts, into), c.said) << c.name;
    }
    // Every digit of the largest code, where the system has no text.
    hasenglish = false;
    hasown = false;
    platform::reasontext into{};
    EXPECT_STREQ(platform::reason(4294967295U, texts, into), "error 4294967295");
}

// What a file on standard error gets of a line of the program's, which ends
// in the system's reason: the OEM code page's bytes, 866's on the Russian
// system the tests run on, as cmd's own messages, with CR LF. Also a line
// longer than the pieces it is converted in, none of its letters cut.
std::string writtentoafile(const std::string& line)
{
    std::array<char, MAX_PATH> folder{};
    std::array<char, MAX_PATH> path{};
    if (::GetTempPathA(MAX_PATH, folder.data()) == 0 || ::GetTempFileNameA(folder.data(), "err", 0, path.data()) == 0) {
        ADD_FAILURE() << "no temporary file: error " << ::GetLastError();
        return {};
    }
    const HANDLE file =
        ::CreateFileA(path.data(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    ::SetStdHandle(STD_ERROR_HANDLE, file);
    platform::writeerror(line);
    ::SetStdHandle(STD_ERROR_HANDLE, error);
    ::CloseHandle(file);
    std::ifstream written(path.data(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    written.close();
    ::DeleteFileA(path.data());
    return bytes;
}

TEST(writeerror, givesafiletheoemcodepagewithcrlf)
{
    const std::string said = "sumlists: cannot write standard output: ";
    // "Отказано в доступе", in UTF-8 and in code page 866.
    const std::string utf8 = "\xD0\x9E\xD1\x82\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xB0\xD0\xBD\xD0\xBE \xD0\xB2 "
                             "\xD0\xB4\xD0\xBE\xD1\x81\xD1\x82\xD1\x83\xD0\xBF\xD0\xB5";
    const std::string oem = "\x8E\xE2\xAA\xA0\xA7\xA0\xAD\xAE \xA2 \xA4\xAE\xE1\xE2\xE3\xAF\xA5";
    EXPECT_EQ(writtentoafile(said + utf8 + "\n"), said + oem + "\r\n");
    // One ASCII letter first, so that each piece's end falls inside a
    // two-byte letter: 'й' in UTF-8, 0xA9 in 866.
    std::string long8 = "x";
    std::string longoem = "x";
    for (int i = 0; i < 700; ++i) {
        long8 += "\xD0\xB9";
        longoem += "\xA9";
    }
    EXPECT_EQ(writtentoafile(long8 + "\n"), longoem + "\r\n");
}

} // namespace
