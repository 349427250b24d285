// The program end to end, pastes: bracketed and without the markers, in
// pieces, large, and the requests for bracketed paste.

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

// ---- Pastes ----

TEST(paste, alargepasteinpiecesistakenwhole)
{
    terminalrun run(sumlists({}, "C.UTF-8"));
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    ASSERT_TRUE(run.echooff());
    // As terminals and multiplexers deliver a large paste: 4 KiB at a time.
    std::string text;
    while (text.size() < 40000) {
        text += "echo pasted " + std::to_string(text.size()) + "\n";
    }
    ASSERT_TRUE(run.paste(text, 4096, std::chrono::milliseconds{1}));
    endedbythekey(run);
}

// A bracketed paste is taken to its end marker however large it is: no
// bound on its bytes leaves its tail, a command line, for the shell.
TEST(paste, abracketedpasteof2mibistakentoitsend)
{
    terminalrun run(sumlists({}, "C.UTF-8"));
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    ASSERT_TRUE(run.echooff());
    const std::string text = "\x1b[200~" + std::string(std::size_t{2} << 20, 'x') + "\necho leaked\n\x1b[201~";
    EXPECT_TRUE(run.paste(text, 4096, std::chrono::milliseconds{0})) << "the program ended before the paste's end";
    endedbythekey(run);
}

// A paste's start marker split after its first bytes, as over a slow link:
// the rest comes later than the key's follow-up time, and the paste is still
// the program's. 100 ms: well past the follow-up time, and well within the
// paste gap, also on a loaded machine where the test's sleep runs long.
TEST(paste, astartmarkersplitafteritsfirstbytesisstillamarker)
{
    for (const std::string first : {"\x1b[", "\x1b[2", "\x1b[20", "\x1b[200"}) {
        terminalrun run(sumlists({}, "C.UTF-8"));
        ASSERT_TRUE(run.started());
        EXPECT_EQ(run.shown(threelines), threelines);
        ASSERT_TRUE(run.echooff());
        run.type(first);
        std::this_thread::sleep_for(std::chrono::milliseconds{100});
        run.type(std::string("\x1b[200~").substr(first.size()) + "echo a\recho b\r\x1b[201~");
        endedbythekey(run);
    }
}

// A paste right behind an Escape or an Alt key, in one read: the key and the
// whole paste, to its end marker 100 ms later, are the program's.
TEST(paste, apasterightbehindanescapeoranaltkeyistakentoitsend)
{
    for (const std::string key : {"\x1b", "\x1bx"}) {
        terminalrun run(sumlists({}, "C.UTF-8"));
        ASSERT_TRUE(run.started());
        EXPECT_EQ(run.shown(threelines), threelines);
        ASSERT_TRUE(run.echooff());
        run.type(key + "\x1b[200~echo a\recho LEAKED\r");
        std::this_thread::sleep_for(std::chrono::milliseconds{100});
        run.type("echo b\r\x1b[201~");
        endedbythekey(run);
    }
}

// Input that never stops coming, a byte every 10 ms after a key, ends the
// wait once its bound has passed.
TEST(paste, inputthatkeepscomingendsthewaitatitsbound)
{
    terminalrun run(sumlists({}, "C.UTF-8"));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.echooff());
    EXPECT_TRUE(run.typeuntilended(std::chrono::seconds{8})) << "the wait went on for as long as input came";
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
    EXPECT_TRUE(run.attributesasbefore());
}

// ---- Bracketed paste, and pastes without it ----

struct wayoutcase {
    const char* name;
    terminalrun::kind how;
    std::function<void(terminalrun&)> out;
    const char* requests; // all the terminal was given at the end
};

void PrintTo(const wayoutcase& c, std::ostream* out)
{
    *out << c.name;
}

class bracketedpaste : public ::testing::TestWithParam<wayoutcase> {};

// Asked for once the wait begins; ended on every way out: after the key, by
// a signal that ends the program, and on a stop, after which the continued
// wait asks for it again.
TEST_P(bracketedpaste, isaskedforinthewaitandendedonthewayout)
{
    terminalrun run(sumlists({}, "C.UTF-8"), "", GetParam().how);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    ASSERT_TRUE(run.echooff());
    EXPECT_EQ(requestsonce(run, "h"), "h");
    GetParam().out(run);
    EXPECT_EQ(requestsonce(run, GetParam().requests), GetParam().requests) << "the requests the terminal was given";
    EXPECT_TRUE(run.attributesasbefore());
}

INSTANTIATE_TEST_SUITE_P(sumlists, bracketedpaste,
                         ::testing::Values(wayoutcase{"key", terminalrun::kind::ownsession,
                                                      [](terminalrun& run) {
                                                          run.type("k");
                                                          EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
                                                      },
                                                      "hl"},
                                           wayoutcase{"sigterm", terminalrun::kind::ownsession,
                                                      [](terminalrun& run) {
                                                          run.program->send(SIGTERM);
                                                          EXPECT_TRUE(killedby(run.program->wait(bound), SIGTERM));
                                                      },
                                                      "hl"},
                                           wayoutcase{"stop", terminalrun::kind::jobcontrol,
                                                      [](terminalrun& run) {
                                                          run.program->send(SIGTSTP);
                                                          ASSERT_TRUE(run.program->stopped(bound));
                                                          EXPECT_EQ(requestsonce(run, "hl"), "hl") << "while stopped";
                                                          EXPECT_TRUE(run.attributesasbefore()) << "while stopped";
                                                          run.program->send(SIGCONT);
                                                          EXPECT_EQ(requestsonce(run, "hlh"), "hlh")
                                                              << "once continued";
                                                          ASSERT_TRUE(run.echooff());
                                                          run.type("k");
                                                          EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
                                                      },
                                                      "hlhl"}),
                         casename);

struct terminaltypecase {
    const char* name;
    std::string term;
    std::string requests;
};

void PrintTo(const terminaltypecase& c, std::ostream* out)
{
    *out << c.name;
}

class terminaltype : public ::testing::TestWithParam<terminaltypecase> {};

// A terminal without a name, or one named dumb, has no modes to ask for.
TEST_P(terminaltype, decideswhetherbracketedpasteisaskedfor)
{
    terminalrun run(commandline({SUMLISTS}, std::vector<std::string>{"LC_ALL=C.UTF-8", GetParam().term}));
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    ASSERT_TRUE(run.echooff());
    keyendsthewait(run, "k");
    // All the program wrote came before the echo of what unread() typed.
    EXPECT_EQ(pasterequests(run.bytesuntil([](const std::string&) { return true; })), GetParam().requests);
}

INSTANTIATE_TEST_SUITE_P(sumlists, terminaltype,
                         ::testing::Values(terminaltypecase{"xterm", "TERM=xterm-256color", "hl"},
                                           terminaltypecase{"screen", "TERM=screen", "hl"},
                                           terminaltypecase{"dumb", "TERM=dumb", ""},
                                           terminaltypecase{"empty", "TERM=", ""},
                                           terminaltypecase{"unset", "TERM", ""}),
                         casename);

// Standard input a terminal, standard output a file: the file gets the 866
// bytes alone, and the requests go to the terminal.
TEST(bracketedpaste, goestotheterminalnotintoafile)
{
    char path[] = "/tmp/sumlists-output-XXXXXX";
    const int file = ::mkstemp(path);
    ASSERT_GE(file, 0);
    ::close(file);
    const std::string name = path;
    {
        terminalrun run(sumlists({}, "C.UTF-8"), "", terminalrun::kind::ownsession, [&name] {
            const int output = ::open(name.c_str(), O_WRONLY);
            ::dup2(output, STDOUT_FILENO);
            ::close(output);
        });
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.echooff());
        EXPECT_EQ(requestsonce(run, "h"), "h");
        run.type("k");
        EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
        EXPECT_EQ(requestsonce(run, "hl"), "hl");
        EXPECT_EQ(run.screen(), rows()) << "the terminal shows none of the output";
    }
    const int written = ::open(path, O_RDONLY);
    const std::string output = readuntil(written, [](const std::string&) { return false; });
    ::close(written);
    ::unlink(path);
    EXPECT_EQ(output.size(), 167U);
    EXPECT_EQ(output, oemlines);
}

struct pastecase {
    const char* name;
    std::vector<std::string> pieces;
    std::chrono::milliseconds apart;
    bool marked; // a bracketed paste, whose pieces may come however far apart
};

void PrintTo(const pastecase& c, std::ostream* out)
{
    *out << c.name;
}

class pieces : public ::testing::TestWithParam<pastecase> {};

// A paste that comes in pieces, as over ssh or a serial line, is the
// program's, all of it: none of it is left for the shell to run.
TEST_P(pieces, ofapastearealltaken)
{
    const pastecase& c = GetParam();
    // Without its markers a paste is only known while its pieces come within
    // the follow-up time: on a busy machine the pieces may go out further
    // apart than asked; such a run proves nothing, and another is made.
    const auto intime = c.apart + std::chrono::milliseconds{8};
    for (int attempt = 0; attempt < 5; ++attempt) {
        terminalrun run(sumlists({}, "C.UTF-8"));
        ASSERT_TRUE(run.started());
        EXPECT_EQ(run.shown(threelines), threelines);
        ASSERT_TRUE(run.echooff());
        auto sent = std::chrono::steady_clock::now();
        auto widest = std::chrono::steady_clock::duration::zero();
        for (std::size_t piece = 0; piece < c.pieces.size(); ++piece) {
            if (piece > 0) {
                std::this_thread::sleep_for(c.apart);
            }
            const auto now = std::chrono::steady_clock::now();
            widest = std::max(widest, now - sent);
            run.type(c.pieces[piece]);
            sent = std::chrono::steady_clock::now();
        }
        if (c.marked || widest <= intime) {
            endedbythekey(run);
            return;
        }
    }
    FAIL() << "the pieces never went out within " << intime.count() << " ms of each other";
}

INSTANTIATE_TEST_SUITE_P(
    sumlists, pieces,
    ::testing::Values(
        // Bracketed, the pieces well apart, the end marker itself in two.
        pastecase{"bracketedwellapart",
                  {"\x1b[200~echo one\r", "echo LEAKED\r", "echo two\r\x1b[20", "1~"},
                  std::chrono::milliseconds{300},
                  true},
        pastecase{"bracketedstartmarkerintwo",
                  {"\x1b[20", "0~echo one\recho LEAKED\r\x1b[201~"},
                  std::chrono::milliseconds{5},
                  true},
        // Without markers: more than one key in the first read is a paste.
        pastecase{"unmarkedonemsapart", {"echo one\r", "echo LEAKED\r"}, std::chrono::milliseconds{1}, false},
        pastecase{"unmarkedtwentymsapart",
                  {"echo one\r", "echo LEAKED\r", "echo two\r"},
                  std::chrono::milliseconds{20},
                  false}),
    casename);

} // namespace
