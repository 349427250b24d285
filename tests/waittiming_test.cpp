// How long the key wait waits for more, and when it is over, on both sides
// of each of its bounds, with a clock of the test's own: what each read
// brought and when, then how long the wait says to wait at a given time.

#include "platform/pastelimits.h"
#include "platform/waittiming.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::waittiming;
using std::chrono::milliseconds;

// One read: its time in milliseconds from the start, and what it brought:
// bytes with the grammar's length of the first key in all bytes read so far,
// or, where presses is set, a console's key presses.
struct input {
    int at;
    std::string bytes;
    std::size_t keylength = 0;
    std::optional<std::size_t> presses = std::nullopt;
};

input presses(int at, std::size_t count)
{
    return {at, "", 0, count};
}

// Reads of one byte every gap milliseconds, from the time from up to to.
std::vector<input> every(int gap, int from, int to, std::vector<input> before)
{
    for (int at = from; at <= to; at += gap) {
        before.push_back({at, "x"});
    }
    return before;
}

constexpr int forever = -1;
constexpr int over = -2;

struct timingcase {
    const char* name;
    std::vector<input> reads;
    int asked;    // when the wait is asked, in milliseconds from the start
    int expected; // milliseconds to wait, forever, or over
};

void PrintTo(const timingcase& c, std::ostream* out)
{
    *out << c.name;
}

class timing : public ::testing::TestWithParam<timingcase> {};

TEST_P(timing, sayshowlongtowaitformore)
{
    const timingcase& c = GetParam();
    const waittiming::time start = std::chrono::steady_clock::time_point{} + std::chrono::hours{1};
    waittiming timing;
    for (const input& read : c.reads) {
        if (read.presses) {
            timing.presses(start + milliseconds{read.at}, *read.presses);
        } else {
            timing.read(start + milliseconds{read.at}, read.bytes, read.keylength);
        }
    }
    const milliseconds wait = timing.wait(start + milliseconds{c.asked});
    const int said = wait == waittiming::over ? over
        : wait == waittiming::forever         ? forever
                                              : static_cast<int>(wait.count());
    EXPECT_EQ(said, c.expected);
}

static_assert(platform::keyfollowup == milliseconds{30} && platform::pastegap == std::chrono::seconds{1}
                  && platform::pastetime == std::chrono::seconds{2}
                  && platform::bracketedpastetime == std::chrono::seconds{60} && platform::longestkey == 32,
              "the cases below are written for these bounds");

const std::string start = "\x1B[200~";
const std::string end = "\x1B[201~";
const std::string digits31 = "\x1B[" + std::string(29, '1');

INSTANTIATE_TEST_SUITE_P(
    waittiming, timing,
    ::testing::Values(
        // The key's first bytes: however long they take.
        timingcase{"nothingreadyet", {}, 5000, forever},
        // A whole key alone: what is already there behind it, and no more.
        timingcase{"akeyalonetakeswhatisthere", {{0, "k", 1}}, 0, 0},
        timingcase{"akeyalonelater", {{0, "k", 1}}, 500, 0},
        // A key cut short: its rest within the follow-up time.
        timingcase{"alooseescapejustinsidethefollowup", {{0, "\x1B", 0}}, 29, 1},
        timingcase{"alooseescapeatthefollowup", {{0, "\x1B", 0}}, 30, over},
        // Escape '[' may be a paste's start marker cut short (or Alt+[).
        timingcase{"escapebracketmaybeapastesstart", {{0, "\x1B[", 0}}, 30, 970},
        timingcase{"escapebracketjustinsidethegap", {{0, "\x1B[", 0}}, 999, 1},
        timingcase{"escapebracketatthegap", {{0, "\x1B[", 0}}, 1000, over},
        timingcase{"escapethenbracketjustinsidethegap", {{0, "\x1B", 0}, {20, "[", 0}}, 1019, 1},
        timingcase{"escapethenbracketatthegap", {{0, "\x1B", 0}, {20, "[", 0}}, 1020, over},
        timingcase{"anothersequencecutshort", {{0, "\x1B[1", 0}}, 30, over},
        timingcase{"thefollowupcountsfromthelastread", {{0, "\x1B", 0}, {20, "[", 0}, {40, "1", 0}}, 69, 1},
        // A key cut short where a paste's start marker may be: the paste gap.
        timingcase{"pastestartbegunjustinsidethegap", {{0, "\x1B[2", 0}}, 999, 1},
        timingcase{"pastestartbegunatthegap", {{0, "\x1B[2", 0}}, 1000, over},
        timingcase{"pastestartbegunfurther", {{0, "\x1B[20", 0}}, 999, 1},
        timingcase{"pastestartbutforitslastbyte", {{0, "\x1B[200", 0}}, 999, 1},
        timingcase{"pastestartabyteatatime", {{0, "\x1B", 0}, {20, "[", 0}, {40, "2", 0}}, 1039, 1},
        timingcase{"pastestartabyteatatimeatthegap", {{0, "\x1B", 0}, {20, "[", 0}, {40, "2", 0}}, 1040, over},
        timingcase{"anothersequencebegunwithtwo", {{0, "\x1B[21", 0}}, 30, over},
        // The longest key: bytes that long that make none are done.
        timingcase{"abytelessthanthelongestkeyiscutshort", {{0, digits31, 0}}, 29, 1},
        timingcase{"thelongestkeytakesthefollowup", {{0, digits31 + "1", 0}}, 0, 30},
        timingcase{"thelongestkeyfollowupends", {{0, digits31 + "1", 0}}, 30, over},
        // More than a key in one read, or more right behind a key alone:
        // taken while it keeps coming within the follow-up time.
        timingcase{"morethanakeyjustinsidethefollowup", {{0, "kx", 1}}, 29, 1},
        timingcase{"morethanakeyatthefollowup", {{0, "kx", 1}}, 30, over},
        timingcase{"morebehindakeyalone", {{0, "k", 1}, {0, "x"}}, 29, 1},
        timingcase{"morebehindakeyaloneatthefollowup", {{0, "k", 1}, {0, "x"}}, 30, over},
        timingcase{"nothingbehindakeyaloneisnomore", {{0, "k", 1}, {0, ""}}, 0, 0},
        // Unmarked input that keeps coming: up to its bound after the key.
        timingcase{"unmarkedinputjustinsideitsbound", every(25, 25, 1975, {{0, "kx", 1}}), 1999, 1},
        timingcase{"unmarkedinputatitsbound", every(25, 25, 1975, {{0, "kx", 1}}), 2000, over},
        // A time bound crossed while a read was under way: what it brought
        // is taken, and the wait is over.
        timingcase{"areadthatendsafterthebound", every(25, 25, 1975, {{0, "kx", 1}, {2005, "x"}}), 2005, over},
        // A bracketed paste: to its end, while its pieces come within the
        // paste gap, up to its own bound after the key.
        timingcase{"apastestartalonewaitsthegap", {{0, start, 6}}, 0, 1000},
        timingcase{"apastejustinsidethegap", {{0, start + "echo a\r", 6}}, 999, 1},
        timingcase{"apasteatthegap", {{0, start + "echo a\r", 6}}, 1000, over},
        timingcase{"apastepastthetimeofunmarkedinput", every(900, 900, 2700, {{0, start, 6}}), 3000, 700},
        timingcase{"apastejustinsideitsbound", every(900, 900, 59400, {{0, start, 6}}), 59999, 1},
        timingcase{"apasteatitsbound", every(900, 900, 59400, {{0, start, 6}}), 60000, over},
        timingcase{"apastewhosestartcamewiththekey", {{0, "k" + start, 1}}, 999, 1},
        timingcase{"apastewhosestartcamelater", {{0, "k", 1}, {10, start}}, 1009, 1},
        timingcase{"apastewhosestartissplitafterthekey", {{0, "kx\x1B[2", 1}, {10, "00~"}}, 1009, 1},
        // After a paste's end: the follow-up time, and a key typed within
        // it is the paste's too.
        timingcase{"afterapastesend", {{0, start + "a", 6}, {500, "b" + end}}, 529, 1},
        timingcase{"afterapastesendatthefollowup", {{0, start + "a", 6}, {500, "b" + end}}, 530, over},
        timingcase{"anendmarkersplit", {{0, start + "a\x1B[20", 6}, {500, "1~"}}, 529, 1},
        timingcase{"anendmarkersplitatthefollowup", {{0, start + "a\x1B[20", 6}, {500, "1~"}}, 530, over},
        timingcase{"akeyjustafterapaste", {{0, start + "a", 6}, {500, "b" + end}, {520, "k"}}, 549, 1},
        timingcase{"akeyjustafterapasteatthefollowup", {{0, start + "a", 6}, {500, "b" + end}, {520, "k"}}, 550, over},
        timingcase{"afterapastelongerthanunmarkedinput", {{0, start + "a", 6}, {2500, "b" + end}}, 2500, over},
        // A console's key presses, each a whole key.
        timingcase{"nopressesyet", {presses(0, 0)}, 100, forever}, timingcase{"onepress", {presses(0, 1)}, 100, 0},
        timingcase{"morepressesthanone", {presses(0, 3)}, 29, 1},
        timingcase{"morepressesthanoneatthefollowup", {presses(0, 3)}, 30, over},
        timingcase{"pressesbehindapress", {presses(0, 1), presses(10, 2)}, 39, 1},
        timingcase{"pressesbehindapressatthefollowup", {presses(0, 1), presses(10, 2)}, 40, over},
        timingcase{"pressesjustinsidetheirbound", {presses(0, 2), presses(1980, 1)}, 1999, 1},
        timingcase{"pressesattheirbound", {presses(0, 2), presses(1980, 1)}, 2000, over}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether the key is whole: then what is read only follows it.
TEST(waittiming, saysoncethekeyiswhole)
{
    const waittiming::time now{};
    waittiming timing;
    EXPECT_FALSE(timing.keywhole());
    timing.read(now, "\x1B", 0);
    EXPECT_FALSE(timing.keywhole());
    timing.read(now, "[A", 3);
    EXPECT_TRUE(timing.keywhole());
}

} // namespace
