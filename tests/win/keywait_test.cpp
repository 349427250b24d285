// Which console input records are key presses that end the wait, and how
// many a run of records holds: presses with their releases or without them,
// keys without a character, modifiers alone, and other events.

#include "platform/win/keywait.h"

#include <gtest/gtest.h>

#include <cstddef>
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

} // namespace
