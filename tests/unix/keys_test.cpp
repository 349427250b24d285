// The program end to end, the wait for a key on a terminal: which bytes make
// a key, what is left for the shell, whose terminal it is and in what mode.

#include "programs.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace harness;

// ---- On a pseudo-terminal ----

struct keycase {
    const char* name;
    std::string bytes;
};

void PrintTo(const keycase& c, std::ostream* out)
{
    *out << c.name;
}

class terminalkey : public ::testing::TestWithParam<keycase> {};

TEST_P(terminalkey, endsthewaitwholeandunechoed)
{
    terminalrun run(sumlists({}, "C.UTF-8"));
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    ASSERT_TRUE(run.echooff());
    keyendsthewait(run, GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(sumlists, terminalkey,
                         ::testing::Values(keycase{"letter", "k"}, keycase{"enter", "\r"}, keycase{"arrowup", "\x1b[A"},
                                           keycase{"functionfive", "\x1b[15~"}, keycase{"escape", "\x1b"},
                                           keycase{"cyrillicletter", "й"}, keycase{"ctrlc", "\x03"},
                                           keycase{"ctrlz", "\x1a"}, keycase{"ctrlbackslash", "\x1c"},
                                           keycase{"ctrld", "\x04"}, keycase{"ctrls", "\x13"},
                                           keycase{"ctrlv", "\x16"}),
                         casename);

TEST(terminal, akeytypedbeforethewaitendsit)
{
    terminalrun run(sumlists({}, "C.UTF-8"), "k");
    ASSERT_TRUE(run.started());
    // The terminal echoed the key, as it does before any program reads it.
    rows echoed = threelines;
    echoed.front().insert(0, "k");
    EXPECT_EQ(run.shown(echoed), echoed);
    endedbythekey(run);
}

struct splitkeycase {
    const char* name;
    std::string first;
    std::string rest;
};

void PrintTo(const splitkeycase& c, std::ostream* out)
{
    *out << c.name;
}

class splitkey : public ::testing::TestWithParam<splitkeycase> {};

// The bytes of a key may come apart, as over a slow link; the rest still
// belongs to the key when it comes within a moment.
TEST_P(splitkey, istakenwhole)
{
    constexpr auto apart = std::chrono::milliseconds{15};
    // Well within the moment the program gives the rest. On a busy machine
    // the pieces may go out further apart than asked; such a run proves
    // nothing, and another is made.
    constexpr auto intime = std::chrono::milliseconds{25};
    for (int attempt = 0; attempt < 5; ++attempt) {
        terminalrun run(sumlists({}, "C.UTF-8"));
        ASSERT_TRUE(run.started());
        EXPECT_EQ(run.shown(threelines), threelines);
        ASSERT_TRUE(run.echooff());
        const auto start = std::chrono::steady_clock::now();
        run.type(GetParam().first);
        std::this_thread::sleep_for(apart);
        run.type(GetParam().rest);
        if (std::chrono::steady_clock::now() - start <= intime) {
            endedbythekey(run);
            return;
        }
    }
    FAIL() << "the pieces never went out within " << intime.count() << " ms of each other";
}

INSTANTIATE_TEST_SUITE_P(sumlists, splitkey,
                         ::testing::Values(splitkeycase{"arrowup", "\x1b", "[A"},
                                           splitkeycase{"functionfive", "\x1b[1", "5~"},
                                           splitkeycase{"cyrillicletter", "\xd0", "\xb9"},
                                           splitkeycase{"ctrlshiftfunctiontwelve", "\x1b[24;", "6~"},
                                           splitkeycase{"metactrlarrow", "\x1b\x1b[1;", "5A"},
                                           splitkeycase{"mousereport", "\x1b[M", " !!"},
                                           splitkeycase{"shiftfunctiononeinss3form", "\x1bO1;", "2P"},
                                           splitkeycase{"linuxconsolefunctionone", "\x1b[", "[A"}),
                         casename);

// ---- Descriptors left non-blocking ----

TEST(nonblocking, aterminalstillwaitsforthekeyandstaysnonblocking)
{
    terminalrun run(sumlists({}, "C.UTF-8"), "", terminalrun::kind::ownsession, nonblockinginput);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    waits(run);
    keyendsthewait(run, "\x1b[A");
    EXPECT_EQ(run.statusflags(), run.openedstatusflags() | O_NONBLOCK);
}

TEST(nonblocking, apipeonstandardinputstillwaitsforabyte)
{
    const lateinput run = byteafter(sumlists(), std::chrono::milliseconds{100}, true);
    ASSERT_TRUE(run.waited) << "the program ended without a byte";
    EXPECT_TRUE(exitedwith(run.status, 0));
}

// What the shell is left of first and then, gap later, later, typed while
// the program waits in locale. On a busy machine the program may not look
// before the later bytes are there, and then takes them as part of the key;
// such a run proves nothing, and another is made, up to three. What is left
// goes to left.
void lefttotheshell(const std::string& locale, const std::string& first, std::chrono::milliseconds gap,
                    const std::string& later, std::string& left)
{
    left.clear();
    for (int attempt = 0; attempt < 3 && left != later; ++attempt) {
        terminalrun run(sumlists({}, locale));
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.echooff());
        run.type(first);
        std::this_thread::sleep_for(gap);
        run.type(later);
        EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
        left = run.unread();
    }
}

struct singlekeycase {
    const char* name;
    std::string locale;
    std::string key;
};

void PrintTo(const singlekeycase& c, std::ostream* out)
{
    *out << c.name;
}

class singlekey : public ::testing::TestWithParam<singlekeycase> {};

TEST_P(singlekey, endsthewaitatonceandthenextkeyisleftfortheshell)
{
    std::string left;
    lefttotheshell(GetParam().locale, GetParam().key, std::chrono::milliseconds{15}, "j", left);
    EXPECT_EQ(left, "j");
}

// In a set of one byte a letter, a letter is whole at once, also one whose
// byte would lead a UTF-8 character.
INSTANTIATE_TEST_SUITE_P(sumlists, singlekey,
                         ::testing::Values(singlekeycase{"utf8letter", "C.UTF-8", "k"},
                                           singlekeycase{"utf8cyrillicletter", "C.UTF-8", "\xD0\xB9"},
                                           singlekeycase{"koi8rcyrillicletter", "ru_RU.KOI8-R", "\xC2"},
                                           singlekeycase{"koi8rnotinstalled", "zz_ZZ.KOI8-R", "\xD6"}),
                         casename);

// What comes later than the follow-up time after a key, or after the start
// of one, is not part of it, and is left for the shell.
struct followupcase {
    const char* name;
    std::string first;
    std::string later;
};

void PrintTo(const followupcase& c, std::ostream* out)
{
    *out << c.name;
}

class followup : public ::testing::TestWithParam<followupcase> {};

TEST_P(followup, whatcomeslaterislefttotheshell)
{
    std::string left;
    lefttotheshell("C.UTF-8", GetParam().first, std::chrono::milliseconds{100}, GetParam().later, left);
    EXPECT_EQ(left, GetParam().later);
}

INSTANTIATE_TEST_SUITE_P(sumlists, followup,
                         // More than one read takes, so that the rest is taken as a paste.
                         ::testing::Values(followupcase{"afterapaste", "k" + std::string(200, 'j'), "x"},
                                           followupcase{"afteraloneescape", "\x1b", "[A"},
                                           followupcase{"afterthestartofasequence", "\x1b[1;5", "C"}),
                         casename);

#ifdef VALGRIND
// The whole run under valgrind's memcheck on a terminal, through the wait's
// mode, its handlers and a key: no error, nothing leaked.
TEST(memcheck, onaterminalwithakey)
{
    // In UTF-8, without a converter, and in KOI8-R, whose converter is kept
    // to the end on purpose, as the suppressions say.
    for (const char* locale : {"C.UTF-8", "ru_RU.KOI8-R"}) {
        terminalrun run(commandline({VALGRIND, "--quiet", "--tool=memcheck", "--error-exitcode=99", "--leak-check=full",
                                     "--show-leak-kinds=all", "--errors-for-leak-kinds=all",
                                     std::string("--suppressions=") + MEMCHECKSUPPRESSIONS, SUMLISTS},
                                    std::vector<std::string>{std::string("LC_ALL=") + locale}));
        ASSERT_TRUE(run.started()) << locale;
        if (std::string(locale) == "C.UTF-8") {
            // libvterm reads UTF-8: the KOI8-R screen is checked as bytes elsewhere.
            EXPECT_EQ(run.shown(threelines), threelines);
        }
        ASSERT_TRUE(run.echooff()) << locale;
        run.type("k");
        EXPECT_TRUE(exitedwith(run.program->wait(bound), 0))
            << locale << ": " << ::testing::PrintToString(run.screen());
        EXPECT_TRUE(run.attributesasbefore()) << locale;
    }
}
#endif

// ---- Whose terminal it is ----

// A terminal that is not the program's controlling one (setsid from a
// shell): a shell may read it too, and the program neither changes its
// settings nor reads it. The wait ends at once.
TEST(notcontrolling, theterminalisleftasfoundandthewaitendsatonce)
{
    terminalrun run(sumlists({}, "C.UTF-8"), "", terminalrun::kind::notcontrolling);
    ASSERT_TRUE(run.started());
    endedwithoutthewait(run, "the program waited on a terminal not its own");
}

// A member of the foreground process group that is not its leader, as
// sh -c 'sumlists; echo' and make run it: the program has the terminal.
TEST(foreground, amemberofthegroupthatisnotitsleaderwaitsforthekey)
{
    terminalrun run(commandline({"/bin/sh", "-c", "\"$0\"; echo; echo after", SUMLISTS},
                                std::vector<std::string>{"LC_ALL=C.UTF-8"}),
                    "", terminalrun::kind::jobcontrol);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    waits(run);
    const rows before = run.screen();
    run.type("k");
    EXPECT_TRUE(run.shows("after")) << ::testing::PrintToString(run.screen());
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
    EXPECT_EQ(run.unread(), "") << "the key was left for the shell";
    EXPECT_TRUE(run.attributesasbefore());
}

// The wait's mode leaves no byte changed and none taken as a signal or as
// flow control, and the settings are put back as found.
TEST(terminal, thewaitsmodetakeseverybyteasitcomes)
{
    constexpr tcflag_t changing = BRKINT | INPCK | ISTRIP | ICRNL | IXON;
    terminalrun run(sumlists({}, "C.UTF-8"), "", terminalrun::kind::ownsession, [] {
        termios settings{};
        ::tcgetattr(STDIN_FILENO, &settings);
        settings.c_iflag |= changing;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.echooff());
    const termios waiting = run.attributes();
    EXPECT_EQ(waiting.c_iflag & changing, tcflag_t{0});
    EXPECT_EQ(waiting.c_lflag & (ICANON | ISIG | IEXTEN), tcflag_t{0});
    run.type("k");
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
    EXPECT_EQ(run.attributes().c_iflag & changing, changing) << "the settings were not put back as found";
}

// Settings someone else changed during the wait (a pager that read the
// terminal too, and put back what it had found) are theirs, and are left.
// A change in any one part of the settings counts: a control character, or
// the local flags alone (a reader that turned echo back on).
TEST(terminal, settingsthatsomeoneelsechangedduringthewaitareleft)
{
    const struct {
        const char* name;
        void (*change)(termios&);
    } changes[] = {
        {"acontrolcharacter", [](termios& settings) { settings.c_cc[VERASE] = 0x08; }},
        {"thelocalflags", [](termios& settings) { settings.c_lflag |= ECHO | ECHOE; }},
    };
    for (const auto& c : changes) {
        terminalrun run(sumlists({}, "C.UTF-8"));
        ASSERT_TRUE(run.started());
        EXPECT_EQ(run.shown(threelines), threelines);
        ASSERT_TRUE(run.echooff());
        run.changeattributes(c.change);
        run.type("k");
        EXPECT_TRUE(exitedwith(run.program->wait(bound), 0)) << c.name;
        EXPECT_TRUE(run.attributesasbefore())
            << c.name << ": the program put back settings that were no longer its own";
    }
}

// A named pipe for standard output and the test's end of it, open for
// reading but not read until the test says.
class outputpipe {
public:
    outputpipe() : reader(::open(lines.path.c_str(), O_RDONLY | O_NONBLOCK)) { EXPECT_GE(reader, 0); }
    ~outputpipe() { ::close(reader); }
    outputpipe(const outputpipe&) = delete;
    outputpipe& operator=(const outputpipe&) = delete;
    outputpipe(outputpipe&&) = delete;
    outputpipe& operator=(outputpipe&&) = delete;

    // Runs in the child: opens the pipe on standard output.
    [[nodiscard]] std::function<void()> asoutput() const
    {
        return [this] {
            const int output = ::open(lines.path.c_str(), O_WRONLY);
            ::dup2(output, STDOUT_FILENO);
            ::close(output);
        };
    }

    [[nodiscard]] std::string readlines() const
    {
        return readuntil(reader, [](const std::string& read) { return read.size() >= oemlines.size(); });
    }

private:
    const namedpipe lines;
    int reader;
};

// With standard output a pipe to a program that may read the terminal too
// (sumlists | less), the terminal is taken only once the pipe's reader has
// read the lines: by then a pager has saved the settings as they were.
TEST(pipedoutput, theterminalistakenonlyoncethelinesareread)
{
    const outputpipe output;
    terminalrun run(sumlists({}, "C.UTF-8"), "", terminalrun::kind::ownsession, output.asoutput());
    ASSERT_TRUE(run.started());
    // Long enough for the program to be at its wait, short of its 1 s for
    // the reader also on a loaded machine.
    std::this_thread::sleep_for(std::chrono::milliseconds{100});
    EXPECT_NE(run.attributes().c_lflag & ECHO, tcflag_t{0}) << "the terminal was taken before the lines were read";
    EXPECT_EQ(output.readlines(), oemlines);
    ASSERT_TRUE(run.echooff());
    run.type("k");
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
    EXPECT_TRUE(run.attributesasbefore());
}

// A reader that never reads holds the terminal back for a moment only.
TEST(pipedoutput, areaderthatneverreadsdelaysthewaitforamomentonly)
{
    const outputpipe output;
    terminalrun run(sumlists({}, "C.UTF-8"), "", terminalrun::kind::ownsession, output.asoutput());
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.echooff());
    run.type("k");
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
    EXPECT_TRUE(run.attributesasbefore());
}

// ---- A terminal that refuses the wait's mode ----

// It still echoes and gives whole lines: the first line is the key, all of
// it, longer than one read takes, and nothing of it is left for the shell.
TEST(refusedmode, thewholelineistakenandnothingleft)
{
    terminalrun run(commandline(
        {SUMLISTS},
        std::vector<std::string>{"LC_ALL=C.UTF-8", preloading(REFUSEMODE), "ASAN_OPTIONS=verify_asan_link_order=0"}));
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    std::this_thread::sleep_for(std::chrono::milliseconds{100});
    run.type("echo " + std::string(200, 'x') + "\r");
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
    EXPECT_EQ(run.unread(), "") << "part of the line was left for the shell";
    EXPECT_TRUE(run.attributesasbefore());
}

// Lines typed ahead, or a line ended by Ctrl+D (no line end): the first is
// the key, the rest is the shell's.
TEST(refusedmode, thefirstlineisthekey)
{
    const struct {
        const char* name;
        std::string typed;
        std::string left;
    } cases[] = {
        {"twolinestypedahead", "echo one\recho two\r", "echo two"},
        {"alineendedbyctrld", "echo one\x04", ""},
    };
    for (const auto& c : cases) {
        terminalrun run(commandline({SUMLISTS},
                                    std::vector<std::string>{"LC_ALL=C.UTF-8", preloading(REFUSEMODE),
                                                             "ASAN_OPTIONS=verify_asan_link_order=0"}));
        ASSERT_TRUE(run.started());
        EXPECT_EQ(run.shown(threelines), threelines);
        std::this_thread::sleep_for(std::chrono::milliseconds{100});
        run.type(c.typed);
        EXPECT_TRUE(exitedwith(run.program->wait(bound), 0)) << c.name;
        EXPECT_EQ(run.unread(), c.left) << c.name;
        EXPECT_TRUE(run.attributesasbefore()) << c.name;
    }
}

// Settings that cannot be put back after the key (tests/unix/refuseputback.cpp,
// preloaded) are said on standard error, and the program ends with 1, not 0.
TEST(terminal, settingsthatcannotbeputbackaresaid)
{
    terminalrun run(commandline({SUMLISTS},
                                std::vector<std::string>{"LC_ALL=C.UTF-8", preloading(REFUSEPUTBACK),
                                                         "ASAN_OPTIONS=verify_asan_link_order=0"}));
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    ASSERT_TRUE(run.echooff());
    run.type("k");
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 1));
    const std::string said = "sumlists: cannot put the terminal's settings back: Input/output error";
    EXPECT_NE(run.bytesuntil([&](const std::string& received) { return received.find(said) != std::string::npos; })
                  .find(said),
              std::string::npos);
}

} // namespace
