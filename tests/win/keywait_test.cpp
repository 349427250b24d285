// Which console input records are key presses that end the wait, and how
// many a run of records holds: presses with their releases or without them,
// keys without a character, modifiers alone, and other events. The hold on
// the console's mode, with a stand-in console: put back by the control
// handler on every event while it is held, and by the wait's end; and the
// wait in a console that gives lines.

#include "platform/win/keywait.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

namespace {

// Builds one key event, a press unless down is false. The braces zero the record first, so the
// scan code and control key state, which no case sets, are 0 and not leftover stack bytes.
INPUT_RECORD key(WORD code, wchar_t character, bool down = true)
{
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    // Each record stands for a single press, so an expected count never depends on auto-repeat.
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = code;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    return record;
}

// An event that is no key: EventType says which union member holds the data, so a counter has to
// check it before it reads KeyEvent.
INPUT_RECORD focus()
{
    INPUT_RECORD record{};
    record.EventType = FOCUS_EVENT;
    record.Event.FocusEvent.bSetFocus = TRUE;
    return record;
}

struct recordscase {
    const char* name;
    std::vector<INPUT_RECORD> records;
    // How many of the records should count, not how many there are: pressesthenreleases holds four
    // records and expects 2.
    std::size_t presses;
};

TEST(keypresses, counttheendingpressesofarunofrecords)
{
    // A key code or a character is enough for a press to count: VK_F5 with character 0 does, and
    // so does й with code 0, but 0 with 0 does not. Modifiers and locks have codes and still count
    // 0.
    const recordscase cases[] = {
        {"aletterpressedandreleased", {key('K', L'k'), key('K', L'k', false)}, 1},
        {"pressesofapastewithoutreleases", {key('D', L'd'), key('I', L'i'), key('R', L'r'), key(VK_RETURN, L'\r')}, 4},
        {"pressesthenreleases", {key('A', L'a'), key('B', L'b'), key('A', L'a', false), key('B', L'b', false)}, 2},
        {"releasesalone", {key('K', L'k', false), key(VK_ESCAPE, 0x1B, false)}, 0},
        {"escape", {key(VK_ESCAPE, 0x1B)}, 1},
        {"keyswithoutacharacter", {key(VK_F5, 0), key(VK_HOME, 0), key(VK_UP, 0)}, 3},
        {"acyrillicletter", {key('Q', L'й')}, 1},
        {"acharacterwithoutakeycode", {key(0, L'й')}, 1},
        {"modifiersandlocksalone",
         {key(VK_SHIFT, 0), key(VK_CONTROL, 0), key(VK_MENU, 0), key(VK_LWIN, 0), key(VK_CAPITAL, 0),
          key(VK_NUMLOCK, 0), key(VK_SCROLL, 0)},
         0},
        {"shiftthenaletter", {key(VK_SHIFT, 0), key('K', L'K')}, 1},
        {"neitherkeycodenorcharacter", {key(0, 0)}, 0},
        {"focusandakey", {focus(), key('K', L'k'), focus()}, 1},
    };
    for (const recordscase& c : cases) {
        EXPECT_EQ(platform::keypresses(c.records.data(), c.records.size()), c.presses) << c.name;
    }
}

// ERROR_ACCESS_DENIED, whose definition's suffix clang-tidy would report.
constexpr DWORD denied = 5;

// A stand-in console: the modes it was set to, in order, and whether it
// takes them.
std::vector<std::pair<HANDLE, DWORD>> modesset;
bool takesmodes = true;

BOOL WINAPI standinmode(HANDLE console, DWORD mode)
{
    modesset.emplace_back(console, mode);
    if (!takesmodes) {
        ::SetLastError(denied);
        return FALSE;
    }
    return TRUE;
}

// Stands for a console handle; never used as one.
HANDLE const standin = reinterpret_cast<HANDLE>(0x1234); // NOLINT(performance-no-int-to-ptr)
constexpr DWORD found = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_INSERT_MODE;
constexpr DWORD waits = ENABLE_INSERT_MODE;

using modes = std::vector<std::pair<HANDLE, DWORD>>;

TEST(consoleended, putsthemodefoundbackoneveryeventandhandsiton)
{
    const struct {
        const char* name;
        DWORD event;
    } events[] = {
        {"ctrlc", CTRL_C_EVENT},       {"ctrlbreak", CTRL_BREAK_EVENT},   {"close", CTRL_CLOSE_EVENT},
        {"logoff", CTRL_LOGOFF_EVENT}, {"shutdown", CTRL_SHUTDOWN_EVENT},
    };
    for (const auto& e : events) {
        modesset.clear();
        takesmodes = true;
        ASSERT_TRUE(platform::holdconsole(standin, found, waits, standinmode)) << e.name;
        EXPECT_EQ(modesset, (modes{{standin, waits}})) << e.name;
        EXPECT_EQ(platform::consoleended(e.event), FALSE) << e.name << ": the event was not handed on";
        EXPECT_EQ(modesset, (modes{{standin, waits}, {standin, found}})) << e.name;
        EXPECT_TRUE(platform::releaseconsole()) << e.name;
        EXPECT_EQ(modesset.back(), (std::pair<HANDLE, DWORD>{standin, found})) << e.name;
        // Once the wait has put the mode back itself, an event sets nothing.
        const std::size_t before = modesset.size();
        EXPECT_EQ(platform::consoleended(e.event), FALSE) << e.name;
        EXPECT_EQ(modesset.size(), before) << e.name << ": the handler set a mode after the wait";
    }
}

TEST(holdconsole, aconsolethatrefusesthewaitsmodeisnotheld)
{
    modesset.clear();
    takesmodes = false;
    EXPECT_FALSE(platform::holdconsole(standin, found, waits, standinmode));
    EXPECT_EQ(::GetLastError(), denied);
    EXPECT_EQ(platform::consoleended(CTRL_BREAK_EVENT), FALSE);
    EXPECT_EQ(modesset, (modes{{standin, waits}})) << "a mode was set on a console that is not held";
    takesmodes = true;
}

TEST(releaseconsole, saysamodethatcouldnotbeputback)
{
    modesset.clear();
    takesmodes = true;
    ASSERT_TRUE(platform::holdconsole(standin, found, waits, standinmode));
    takesmodes = false;
    EXPECT_FALSE(platform::releaseconsole());
    EXPECT_EQ(::GetLastError(), denied);
    takesmodes = true;
}

// A stand-in console that gives lines: the reads it gives, in turn, then a
// failed read.
std::vector<std::wstring> reads;
std::size_t readsmade = 0;

BOOL WINAPI standinlines(HANDLE /*console*/, LPVOID text, DWORD room, LPDWORD got, LPVOID /*control*/)
{
    if (readsmade == reads.size()) {
        ++readsmade;
        return FALSE;
    }
    const std::wstring& read = reads[readsmade++];
    *got = static_cast<DWORD>(read.size() < room ? read.size() : room);
    read.copy(static_cast<wchar_t*>(text), *got);
    return TRUE;
}

TEST(takeline, readsthefirstlinetoitsend)
{
    const struct {
        const char* name;
        std::vector<std::wstring> reads;
        std::size_t made;
    } cases[] = {
        {"aline", {L"k\r\n", L"dir\r\n"}, 1},
        {"alonglineinpieces", {std::wstring(4096, L'x'), std::wstring(100, L'x') + L"\r\n", L"dir\r\n"}, 2},
        {"nothing", {L""}, 1},
        {"afailedread", {}, 1},
    };
    for (const auto& c : cases) {
        reads = c.reads;
        readsmade = 0;
        platform::takeline(standin, standinlines);
        EXPECT_EQ(readsmade, c.made) << c.name;
    }
}

} // namespace
