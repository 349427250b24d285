// The Linux program end to end: on pipes without a keyboard, and on
// pseudo-terminals in a UTF-8 and in the C locale.

#include "harness.h"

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

// The variable that preloads library into the program: under the emulator,
// for the emulated program alone, not for the machine's own shell that starts
// the emulator.
std::string preloading(const std::string& library)
{
#ifdef EMULATOR
    return "QEMU_SET_ENV=LD_PRELOAD=" + library;
#else
    return "LD_PRELOAD=" + library;
#endif
}

// The program in the locale given (LC_ALL), or in the test's own.
commandline sumlists(const std::vector<std::string>& arguments = {}, const std::string& locale = "")
{
    std::vector<std::string> words{SUMLISTS};
    words.insert(words.end(), arguments.begin(), arguments.end());
    if (locale.empty()) {
        return commandline(words);
    }
    return commandline(words, std::vector<std::string>{"LC_ALL=" + locale});
}

// ---- Output to a pipe, standard input without a keyboard ----

struct pipedcase {
    const char* name;
    std::vector<std::string> arguments;
    keyboardless input;
};

// Test names say which case failed; the bytes of a case say nothing.
void PrintTo(const pipedcase& c, std::ostream* out)
{
    *out << c.name;
}

class piped : public ::testing::TestWithParam<pipedcase> {};

TEST_P(piped, writestheoembytesandexitswithzero)
{
    const runresult run = runpiped(sumlists(GetParam().arguments), GetParam().input);
    EXPECT_TRUE(exitedwith(run.status, 0));
    EXPECT_EQ(run.output.size(), 167U);
    EXPECT_EQ(run.output, oemlines);
}

INSTANTIATE_TEST_SUITE_P(
    sumlists, piped,
    ::testing::Values(pipedcase{"stdinfromdevnull", {}, keyboardless::devnull},
                      pipedcase{"withargumentsandoneinputbyte", {"-x", "--help", "list"}, keyboardless::onebyte},
                      pipedcase{"stdinclosed", {"ignored"}, keyboardless::closed}),
    casename);

// ---- On a pseudo-terminal ----

// Checks that what was typed ended the wait as a key does: the program exits
// with 0, the key is neither shown on the screen nor any of it left unread
// for the shell, and the terminal's settings are as the program found them.
void endedbythekey(terminalrun& run)
{
    const rows before = run.screen();
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
    EXPECT_EQ(run.unread(), "") << "part of the key was left for the shell";
    EXPECT_EQ(run.screen(), before) << "the key was echoed";
    EXPECT_TRUE(run.attributesasbefore());
}

void keyendsthewait(terminalrun& run, const std::string& key)
{
    run.type(key);
    endedbythekey(run);
}

// Checks that the program waits: the terminal's echo is off, and the
// program is still there a while later.
void waits(terminalrun& run)
{
    ASSERT_TRUE(run.echooff());
    std::this_thread::sleep_for(std::chrono::milliseconds{100});
    EXPECT_TRUE(run.program->running()) << "the program ended without a key";
}

TEST(terminal, showsthelinesinutf8thenwaitsforonekey)
{
    terminalrun run(sumlists({}, "C.UTF-8"));
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    waits(run);
    keyendsthewait(run, "k");
}

// ---- The terminal's character set ----

// The program's lines in charset, as a terminal in that set gets them: its
// driver ends each line with CR LF.
std::string linesin(const std::string& charset)
{
    const iconv_t converter = ::iconv_open(charset.c_str(), "CP866");
    if (converter == reinterpret_cast<iconv_t>(-1)) { // NOLINT(performance-no-int-to-ptr): iconv's own value
        ADD_FAILURE() << "iconv lacks " << charset;
        return {};
    }
    std::string in = crlf(oemlines);
    std::string out(in.size() * 4, '\0');
    char* inat = in.data();
    char* outat = out.data();
    std::size_t inleft = in.size();
    std::size_t outleft = out.size();
    EXPECT_NE(::iconv(converter, &inat, &inleft, &outat, &outleft), static_cast<std::size_t>(-1));
    ::iconv_close(converter);
    out.resize(out.size() - outleft);
    return out;
}

struct localecase {
    const char* name;
    std::vector<std::string> variables;
    // The screen, for a UTF-8 or an ASCII terminal; or else the set the
    // terminal gets its bytes in.
    rows screen;
    std::string charset;
};

void PrintTo(const localecase& c, std::ostream* out)
{
    *out << c.name;
}

class terminalcharset : public ::testing::TestWithParam<localecase> {};

TEST_P(terminalcharset, showsthecaptionsinit)
{
    const localecase& c = GetParam();
    terminalrun run(commandline({SUMLISTS}, c.variables));
    ASSERT_TRUE(run.started());
    if (c.charset.empty()) {
        EXPECT_EQ(run.shown(c.screen), c.screen);
    } else {
        // With the request for bracketed paste, which comes with the wait.
        const std::string expected = linesin(c.charset) + pasteon;
        EXPECT_EQ(run.bytes(expected.size()), expected);
    }
    waits(run);
    keyendsthewait(run, "k");
}

const rows questionmarks = {"?????? ??????: 0 2 4 6 8 10 12 14 16 18", "?????? ??????: 0 15 30 45 60 75 90 105 120 135",
                            "???????????? ??????: 0 0 2 4 6 8 10 12 14 15 16 18 30 45 60 75 90 105 120 135"};

// The zz_ZZ locales are installed nowhere; ru_RU.KOI8-R is installed by the
// test setup.
INSTANTIATE_TEST_SUITE_P(sumlists, terminalcharset,
                         ::testing::Values(localecase{"utf8", {"LC_ALL=C.UTF-8"}, threelines, ""},
                                           // A terminal in the C locale, or without any locale, is almost
                                           // always a UTF-8 one today.
                                           localecase{"clocale", {"LC_ALL=C"}, threelines, ""},
                                           localecase{"nolocalevariables", {}, threelines, ""},
                                           localecase{"namewithoutcharset", {"LANG=zz_ZZ"}, threelines, ""},
                                           // A locale not installed, as after ssh from another machine: the set
                                           // its name gives.
                                           localecase{"notinstalledutf8", {"LANG=zz_ZZ.UTF-8"}, threelines, ""},
                                           localecase{"notinstalledkoi8r", {"LC_CTYPE=zz_ZZ.KOI8-R"}, {}, "KOI8-R"},
                                           localecase{"installedkoi8r", {"LC_ALL=ru_RU.KOI8-R"}, {}, "KOI8-R"},
                                           // A name without a set that names an installed locale
                                           // (locale.alias: ru_RU.KOI8-R).
                                           localecase{"aliasofaninstalledlocale", {"LANG=russian"}, {}, "KOI8-R"},
                                           // A set without Cyrillic: one '?' for each letter.
                                           localecase{"latin1", {"LC_ALL=zz_ZZ.ISO-8859-1"}, questionmarks, ""}),
                         casename);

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

// Sets O_NONBLOCK on standard input's open file, as a program that crashed
// can leave a terminal that it shares with the shell.
void nonblockinginput()
{
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
}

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

struct readercase {
    const char* name;
    std::chrono::milliseconds back; // how long until the reader reads
};

void PrintTo(const readercase& c, std::ostream* out)
{
    *out << c.name;
}

class fullpipe : public ::testing::TestWithParam<readercase> {};

// Its reader comes back after a moment, or after seconds.
TEST_P(fullpipe, onstandardoutputnonblockinggetsalloftheoutputonceread)
{
    std::array<int, 2> out{};
    ASSERT_EQ(::pipe(out.data()), 0);
    ::fcntl(out[1], F_SETFL, O_NONBLOCK);
    // Fills the pipe, so that the program's first write finds no room.
    std::string filled;
    const std::string filler(4096, 'x');
    for (ssize_t put = 0; (put = ::write(out[1], filler.data(), filler.size())) > 0;) {
        filled.append(filler, 0, static_cast<std::size_t>(put));
    }
    const int null = ::open("/dev/null", O_RDWR);
    child program = spawn(sumlists(), {null, out[1], null});
    ::close(out[1]);
    ::close(null);
    std::this_thread::sleep_for(GetParam().back);
    EXPECT_TRUE(program.running()) << "the program gave up on a full pipe";
    const std::string read = readuntil(out[0], [](const std::string&) { return false; });
    EXPECT_TRUE(exitedwith(program.wait(bound), 0));
    EXPECT_EQ(read.size(), filled.size() + oemlines.size());
    EXPECT_TRUE(read == filled + oemlines) << "the program's output, after the filler, is not its 167 bytes";
    ::close(out[0]);
}

INSTANTIATE_TEST_SUITE_P(sumlists, fullpipe,
                         ::testing::Values(readercase{"readerbackatonce", std::chrono::milliseconds{100}},
                                           readercase{"readerbackafterseconds", std::chrono::milliseconds{2500}}),
                         casename);

} // namespace

// ---- A failed write ----

namespace {

struct failurecase {
    const char* name;
    destination output;
    std::string written;
    int reason;
    std::size_t limit = smallfilesize; // a small file's
};

void PrintTo(const failurecase& c, std::ostream* out)
{
    *out << c.name;
}

std::string failureline(int reason)
{
    return std::string("sumlists: cannot write standard output: ") + std::strerror(reason) + "\n";
}

// A file size limit holds for every file the program writes: in a build
// counted by gcov (scripts/coverage) for its data files too. Those go to a
// new folder of their own, where they fail quietly, and are thrown away, so
// that standard error is the program's alone; that run's counts are lost.
// Other builds have no gcov to read the variables.
class gcovelsewhere {
public:
    gcovelsewhere() { EXPECT_NE(::mkdtemp(directory.data()), nullptr); }
    ~gcovelsewhere() { std::filesystem::remove_all(directory); }
    gcovelsewhere(const gcovelsewhere&) = delete;
    gcovelsewhere& operator=(const gcovelsewhere&) = delete;
    gcovelsewhere(gcovelsewhere&&) = delete;
    gcovelsewhere& operator=(gcovelsewhere&&) = delete;

    [[nodiscard]] commandline sumlists() const
    {
        return commandline({SUMLISTS},
                           std::vector<std::string>{"GCOV_PREFIX=" + directory, "GCOV_ERROR_FILE=/dev/null"});
    }

private:
    std::string directory = "/tmp/sumlists-gcov-XXXXXX";
};

class writefailure : public ::testing::TestWithParam<failurecase> {};

TEST_P(writefailure, saysonelinewhyandexitswithone)
{
    const failurecase& c = GetParam();
    const gcovelsewhere gcov;
    const runresult run = runpiped(c.output == destination::smallfile ? gcov.sumlists() : sumlists(),
                                   keyboardless::devnull, c.output, c.limit);
    EXPECT_TRUE(exitedwith(run.status, 1));
    EXPECT_EQ(run.errors, failureline(c.reason));
    EXPECT_EQ(run.output, c.written) << "what was written before the failure";
}

INSTANTIATE_TEST_SUITE_P(
    sumlists, writefailure,
    ::testing::Values(failurecase{"devfull", destination::devfull, "", ENOSPC},
                      failurecase{"stdoutclosed", destination::closed, "", EBADF},
                      // A file that cannot grow past a limit inside each line,
                      // the last one included, and at its last byte.
                      failurecase{"filelimitinlineone", destination::smallfile, oemlines.substr(0, 20), EFBIG, 20},
                      failurecase{"filelimitinlinetwo", destination::smallfile, oemlines.substr(0, 60), EFBIG, 60},
                      failurecase{"filelimitinlinethree", destination::smallfile, oemlines.substr(0, 120), EFBIG, 120},
                      failurecase{"filelimitatthelastbyte", destination::smallfile, oemlines.substr(0, 166), EFBIG,
                                  166}),
    casename);

TEST(writefailure, stillwaitsforthekey)
{
    std::array<int, 2> in{};
    std::array<int, 2> err{};
    ASSERT_EQ(::pipe(in.data()), 0);
    ASSERT_EQ(::pipe(err.data()), 0);
    const int full = ::open("/dev/full", O_WRONLY);
    child program = spawn(sumlists(), {in[0], full, err[1]});
    for (const int fd : {in[0], full, err[1]}) {
        ::close(fd);
    }

    EXPECT_EQ(readuntil(err[0], [](const std::string& text) { return endswith(text, "\n"); }), failureline(ENOSPC));
    std::this_thread::sleep_for(std::chrono::milliseconds{100});
    // Checked before the write, which would end the test by SIGPIPE.
    ASSERT_TRUE(program.running()) << "the program ended without a key";
    EXPECT_EQ(::write(in[1], "k", 1), 1);
    EXPECT_TRUE(exitedwith(program.wait(bound), 1));
    ::close(in[1]);
    ::close(err[0]);
}

TEST(writefailure, apipethatnobodyreadsendstheprogrambysigpipe)
{
    const runresult run = runpiped(sumlists(), keyboardless::devnull, destination::brokenpipe);
    EXPECT_TRUE(killedby(run.status, SIGPIPE));
    EXPECT_EQ(run.errors, "");
}

// ---- Signals during the wait ----

class endingsignal : public ::testing::TestWithParam<int> {};

// What the sanitizers are told, when the program is built with them: to
// leave the signals they would handle at their default actions, which the
// wait takes over (it leaves a handler it finds as found).
std::vector<std::string> sanitizersleavesignals()
{
    constexpr const char* leave = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
    std::vector<std::string> settings;
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const char* options = std::getenv(name);
        settings.push_back(std::string(name) + "=" + (options != nullptr ? std::string(options) + ":" : "") + leave);
    }
    return settings;
}

TEST_P(endingsignal, putstheterminalbackandendsbythesamesignal)
{
#ifdef EMULATOR
    if (GetParam() >= SIGRTMAX - 1) {
        GTEST_SKIP() << "under " EMULATOR ", the two highest real-time signals do not end even a program without "
                        "a handler for them: qemu-user keeps them for itself";
    }
#endif
    std::vector<std::string> variables = sanitizersleavesignals();
    variables.emplace_back("LC_ALL=C.UTF-8");
    terminalrun run(commandline({SUMLISTS}, variables));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.echooff());
    run.program->send(GetParam());
    EXPECT_TRUE(killedby(run.program->wait(bound), GetParam()));
    EXPECT_TRUE(run.attributesasbefore());
}

// Every signal the system defines, 1 to SIGRTMAX, but those whose default
// action does not end the program or that no handler can take, each left out
// here by name with its reason (signal(7)): derived from the system, not from
// the program's own list, so that a signal missing from that list fails.
std::vector<int> endingsignals()
{
    const std::vector<int> leftout = {
        SIGKILL, SIGSTOP,                    // no handler sees them
        SIGCHLD, SIGURG,  SIGWINCH,          // ignored by default
        SIGCONT, SIGTSTP, SIGTTIN,  SIGTTOU, // job control, tested as such
    };
    std::vector<int> signals;
    for (int signo = 1; signo <= SIGRTMAX; ++signo) {
        // Below SIGRTMIN and without a name: the C library's own (32 and 33
        // in glibc), which sigaction refuses.
        const bool unnamed = signo < SIGRTMIN && sigabbrev_np(signo) == nullptr;
        if (!unnamed && std::find(leftout.begin(), leftout.end(), signo) == leftout.end()) {
            signals.push_back(signo);
        }
    }
    return signals;
}

std::string signalname(int signo)
{
    if (signo >= SIGRTMIN) {
        return signo == SIGRTMAX ? "RTMAX" : "RTMINplus" + std::to_string(signo - SIGRTMIN);
    }
    return sigabbrev_np(signo);
}

INSTANTIATE_TEST_SUITE_P(sumlists, endingsignal, ::testing::ValuesIn(endingsignals()),
                         [](const ::testing::TestParamInfo<int>& info) { return signalname(info.param); });

TEST(signals, anignoredsignalstaysignored)
{
    // As under nohup.
    terminalrun run(sumlists({}, "C.UTF-8"), "", terminalrun::kind::ownsession, [] { ::signal(SIGHUP, SIG_IGN); });
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    ASSERT_TRUE(run.echooff());
    run.program->send(SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds{100});
    EXPECT_TRUE(run.program->running());
    keyendsthewait(run, "k");
}

TEST(signals, astoppedprogramleavestheterminalasfoundandtakesthewaitupagain)
{
    terminalrun run(sumlists({}, "C.UTF-8"), "", terminalrun::kind::jobcontrol);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    ASSERT_TRUE(run.echooff());

    run.program->send(SIGTSTP);
    ASSERT_TRUE(run.program->stopped(bound));
    EXPECT_TRUE(run.attributesasbefore()) << "while stopped";

    run.program->send(SIGCONT);
    ASSERT_TRUE(run.echooff()) << "after SIGCONT";
    keyendsthewait(run, "k");
}

// Stops and continues during the wait, one after another: while stopped by
// SIGTSTP the terminal is as found, once continued the wait's mode is back,
// and after the key the terminal is as found. SIGSTOP has no handler, and
// leaves the wait's mode on while stopped.
struct signalstep {
    int signo;
    bool stops;
};

struct stopcase {
    const char* name;
    std::vector<signalstep> steps;
};

void PrintTo(const stopcase& c, std::ostream* out)
{
    *out << c.name;
}

class stopandcontinue : public ::testing::TestWithParam<stopcase> {};

TEST_P(stopandcontinue, leavetheterminalasfoundwhilestoppedandafterthekey)
{
    terminalrun run(sumlists({}, "C.UTF-8"), "", terminalrun::kind::jobcontrol);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    ASSERT_TRUE(run.echooff());
    for (const signalstep& step : GetParam().steps) {
        run.program->send(step.signo);
        if (step.stops) {
            ASSERT_TRUE(run.program->stopped(bound)) << signalname(step.signo);
            if (step.signo == SIGTSTP) {
                EXPECT_TRUE(run.attributesasbefore()) << "while stopped";
            }
        } else {
            ASSERT_TRUE(run.echooff()) << "after " << signalname(step.signo);
            EXPECT_FALSE(run.program->stopped(std::chrono::milliseconds{50})) << "after " << signalname(step.signo);
        }
    }
    keyendsthewait(run, "k");
}

INSTANTIATE_TEST_SUITE_P(
    sumlists, stopandcontinue,
    ::testing::Values(stopcase{"continuealone", {{SIGCONT, false}}},
                      stopcase{"stopthencontinue", {{SIGSTOP, true}, {SIGCONT, false}}},
                      stopcase{"tstptwice", {{SIGTSTP, true}, {SIGCONT, false}, {SIGTSTP, true}, {SIGCONT, false}}},
                      stopcase{"tstpafterstop",
                               {{SIGSTOP, true}, {SIGCONT, false}, {SIGTSTP, true}, {SIGCONT, false}}}),
    casename);

TEST(signals, astopthesystemdiscardsdoesnotendthewaitsmode)
{
    // A session leader's process group is orphaned: the system discards a
    // stop signal sent to it, and no SIGCONT follows.
    terminalrun run(sumlists({}, "C.UTF-8"));
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    ASSERT_TRUE(run.echooff());
    run.program->send(SIGTSTP);
    std::this_thread::sleep_for(std::chrono::milliseconds{100});
    ASSERT_TRUE(run.echooff());
    keyendsthewait(run, "k");
}

// ---- Under a shell's job control ----

// The program as job 1 of a bash script with job control, on a terminal the
// shell has as its controlling one, as at an interactive shell. The script
// runs script, then says how the job ended ("ended STATUS").
commandline injob(const std::string& script)
{
    // wait reports a stop of the job too (128 + SIGSTOP, SIGTSTP, SIGTTIN,
    // SIGTTOU); the job has ended when it reports anything else. Once bash
    // has said on the terminal how the job ended ("[1]+  Terminated"), which
    // it may do first, it has forgotten the job: wait then says 127.
    const std::string preamble =
        "set -m\n"
        "ended() {\n"
        "  while wait %1 2>/dev/null; s=$?; [ $s -ge 147 ] && [ $s -le 150 ]; do sleep 0.01; done\n"
        "  echo \"ended $s\"\n"
        "}\n"
        "stopped() { until [[ $(jobs -l %1) == *Stopped* ]]; do sleep 0.01; done; }\n";
    return commandline({"/bin/bash", "-c", preamble + script, "bash", SUMLISTS},
                       std::vector<std::string>{"LC_ALL=C.UTF-8"});
}

struct jobcase {
    const char* name;
    std::string script;
    bool stopinthewait; // the test stops the job once it waits, as from another shell
    bool keyends;       // a key typed once the job waits again ends it
    const char* ended;
    const char* said = nullptr; // how bash says the job ended, if it may say so first
};

void PrintTo(const jobcase& c, std::ostream* out)
{
    *out << c.name;
}

class jobcontrol : public ::testing::TestWithParam<jobcase> {};

TEST_P(jobcontrol, endsasthejobsays)
{
    const jobcase& c = GetParam();
    terminalrun run(injob(c.script));
    ASSERT_TRUE(run.started());
    if (c.stopinthewait) {
        ASSERT_TRUE(run.echooff());
        run.signalforeground(SIGTSTP);
        ASSERT_TRUE(run.shows("stopped 148"));
    }
    if (c.keyends) {
        ASSERT_TRUE(run.echooff()) << "the job never took the wait's mode in the foreground";
        run.type("k");
    }
    const std::optional<std::string> ended =
        run.findrow([](const std::string& row) { return row.rfind("ended ", 0) == 0; });
    ASSERT_TRUE(ended.has_value()) << "the job did not end; the screen:\n" << ::testing::PrintToString(run.screen());
    if (c.said != nullptr && *ended == "ended 127") {
        EXPECT_TRUE(
            run.findrow([&c](const std::string& row) { return row.find(c.said) != std::string::npos; }).has_value())
            << "bash did not say the job ended as " << c.said << "; the screen:\n"
            << ::testing::PrintToString(run.screen());
    } else {
        EXPECT_EQ(*ended, c.ended);
    }
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
    EXPECT_TRUE(run.attributesasbefore());
}

INSTANTIATE_TEST_SUITE_P(
    sumlists, jobcontrol,
    ::testing::Values(
        // kill %1 sends SIGTERM, then SIGCONT to a stopped job.
        jobcase{"stoppedthenkilled", "\"$1\"; echo \"stopped $?\"; kill %1; ended", true, false, "ended 143",
                "Terminated"},
        jobcase{"inthebackgroundthenkilled", "\"$1\" & stopped; kill %1; ended", false, false, "ended 143",
                "Terminated"},
        jobcase{"stoppedthenbackgroundthenforeground",
                "\"$1\"; echo \"stopped $?\"; bg %1 >/dev/null; stopped; fg %1 >/dev/null; echo \"ended $?\"", true,
                true, "ended 0"},
        jobcase{"inthebackgroundthenforeground", "\"$1\" & stopped; fg %1 >/dev/null; echo \"ended $?\"", false, true,
                "ended 0"},
        // Started with SIGCONT ignored: only the continue from fg brings the
        // wait's mode.
        jobcase{"sigcontignoredinthebackgroundthenforeground",
                "trap '' CONT; \"$1\" & stopped; fg %1 >/dev/null; echo \"ended $?\"", false, true, "ended 0"}),
    casename);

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
    for (const std::string first : {"\x1b[2", "\x1b[20", "\x1b[200"}) {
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
    // On a busy machine the program may not look before the next key is
    // there, and then takes it as a paste; such a run proves nothing, and
    // another is made.
    std::string left;
    for (int attempt = 0; attempt < 3 && left != "j"; ++attempt) {
        terminalrun run(sumlists({}, GetParam().locale));
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.echooff());
        run.type(GetParam().key);
        std::this_thread::sleep_for(std::chrono::milliseconds{15});
        run.type("j");
        EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
        left = run.unread();
    }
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
    // On a busy machine the program may not look before the later bytes
    // are there; such a run proves nothing, and another is made.
    std::string left;
    for (int attempt = 0; attempt < 3 && left != GetParam().later; ++attempt) {
        terminalrun run(sumlists({}, "C.UTF-8"));
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.echooff());
        run.type(GetParam().first);
        std::this_thread::sleep_for(std::chrono::milliseconds{100});
        run.type(GetParam().later);
        EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
        left = run.unread();
    }
    EXPECT_EQ(left, GetParam().later);
}

INSTANTIATE_TEST_SUITE_P(sumlists, followup,
                         // More than one read takes, so that the rest is taken as a paste.
                         ::testing::Values(followupcase{"afterapaste", "k" + std::string(200, 'j'), "x"},
                                           followupcase{"afteraloneescape", "\x1b", "[A"},
                                           followupcase{"afterthestartofasequence", "\x1b[1;5", "C"}),
                         casename);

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

TEST(terminal, ahangupendsthewait)
{
    terminalrun run(sumlists({}, "C.UTF-8"));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.echooff());
    run.hangup();
    EXPECT_TRUE(run.program->wait(bound).has_value()) << "the program still waits on a terminal that is gone";
}

// Writes that take part of the output each: the program goes on from where
// each one ended, and all of it is written once.
TEST(partialwrites, alloftheoutputiswrittenonce)
{
    std::vector<std::string> settings{preloading(SHORTWRITES)};
    // Under AddressSanitizer, whose runtime would otherwise have to come
    // first.
    settings.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0");
    const runresult run = runpiped(commandline({SUMLISTS}, settings), keyboardless::devnull);
    EXPECT_TRUE(exitedwith(run.status, 0)) << run.errors;
    EXPECT_EQ(run.output, oemlines);
}

} // namespace

// ---- Bracketed paste, and pastes without it ----

namespace {

// The requests for bracketed paste in what the terminal was given, in order:
// 'h' for each one that asks for it, 'l' for each one that ends it.
std::string pasterequests(const std::string& received)
{
    std::string requests;
    for (std::size_t at = 0; (at = received.find("\x1b[?2004", at)) != std::string::npos; ++at) {
        if (at + 7 < received.size()) {
            requests += received[at + 7];
        }
    }
    return requests;
}

// Reads what the terminal is given until its requests are those expected,
// or the bound passes; the requests it was given.
std::string requestsonce(terminalrun& run, const std::string& expected)
{
    return pasterequests(
        run.bytesuntil([&](const std::string& received) { return pasterequests(received) == expected; }));
}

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

// A handler someone else installed before the wait (a preloaded library, a
// sanitizer) is left as found, and so is there after it; SIGCONT, which the
// wait takes over, gets its handler back.
TEST(signals, ahandlerinstalledbeforethewaitisleftasfound)
{
    const std::vector<std::string> preloaded{"LC_ALL=C.UTF-8", preloading(OWNHANDLERS),
                                             "ASAN_OPTIONS=verify_asan_link_order=0"};
    {
        terminalrun run(commandline({SUMLISTS}, preloaded));
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.echooff());
        run.program->send(SIGUSR1);
        EXPECT_TRUE(exitedwith(run.program->wait(bound), 42)) << "the handler found was not the one that ran";
    }
    terminalrun run(commandline({SUMLISTS}, preloaded));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.echooff());
    run.type("k");
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0)) << "43: a handler found was not put back";
}

#ifdef VALGRIND
// The whole run under valgrind's memcheck on a terminal, through the wait's
// mode, its handlers and a key: no error, nothing leaked.
TEST(memcheck, onaterminalwithakey)
{
    terminalrun run(commandline({VALGRIND, "--quiet", "--tool=memcheck", "--error-exitcode=99", "--leak-check=full",
                                 "--show-leak-kinds=all", "--errors-for-leak-kinds=all", SUMLISTS},
                                std::vector<std::string>{"LC_ALL=C.UTF-8"}));
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    ASSERT_TRUE(run.echooff());
    run.type("k");
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0)) << ::testing::PrintToString(run.screen());
    EXPECT_TRUE(run.attributesasbefore());
}
#endif

} // namespace

// ---- Standard input and output on different kinds of device ----

namespace {

// Standard input from a named pipe, made by the test, which also holds a
// writer: the program waits for a byte on it.
class namedpipe {
public:
    namedpipe()
    {
        char directory[] = "/tmp/sumlists-fifo-XXXXXX";
        EXPECT_NE(::mkdtemp(directory), nullptr);
        path = std::string(directory) + "/input";
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    ~namedpipe()
    {
        ::unlink(path.c_str());
        ::rmdir(path.substr(0, path.rfind('/')).c_str());
    }
    namedpipe(const namedpipe&) = delete;
    namedpipe& operator=(const namedpipe&) = delete;
    namedpipe(namedpipe&&) = delete;
    namedpipe& operator=(namedpipe&&) = delete;

    std::string path;
};

// Runs in the child: opens path on standard input. Read and write, so that
// the open does not wait for a writer.
void inputfrom(const std::string& path)
{
    const int input = ::open(path.c_str(), O_RDWR);
    ::dup2(input, STDIN_FILENO);
    ::close(input);
}

// Standard input without a keyboard, standard output a terminal: the lines
// in the terminal's letters, no mode asked of a terminal the key is not read
// from, and one read ends the wait.
TEST(mixeddevices, stdinfromdevnullwithstdoutaterminal)
{
    terminalrun run(sumlists({}, "C.UTF-8"), "", terminalrun::kind::ownsession, [] { inputfrom("/dev/null"); });
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0)) << "ended by the end of input, without a key";
    EXPECT_EQ(pasterequests(run.bytesuntil([](const std::string&) { return true; })), "");
    EXPECT_TRUE(run.attributesasbefore());
}

TEST(mixeddevices, stdinapipewithstdoutaterminal)
{
    const namedpipe fifo;
    const std::string path = fifo.path;
    terminalrun run(sumlists({}, "C.UTF-8"), "", terminalrun::kind::ownsession, [path] { inputfrom(path); });
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    std::this_thread::sleep_for(std::chrono::milliseconds{100});
    ASSERT_TRUE(run.program->running()) << "the program ended without a byte";
    const int writer = ::open(path.c_str(), O_WRONLY);
    EXPECT_EQ(::write(writer, "k", 1), 1);
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
    ::close(writer);
    EXPECT_EQ(pasterequests(run.bytesuntil([](const std::string&) { return true; })), "");
    EXPECT_TRUE(run.attributesasbefore());
}

// ---- A hang-up with SIGHUP ignored ----

// ---- Whose terminal it is ----

// A terminal that is not the program's controlling one (setsid from a
// shell): a shell may read it too, and the program neither changes its
// settings nor reads it. The wait ends at once.
TEST(notcontrolling, theterminalisleftasfoundandthewaitendsatonce)
{
    terminalrun run(sumlists({}, "C.UTF-8"), "", terminalrun::kind::notcontrolling);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0)) << "the program waited on a terminal not its own";
    EXPECT_EQ(pasterequests(run.bytesuntil([](const std::string&) { return true; })), "");
    EXPECT_TRUE(run.attributesasbefore());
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
TEST(terminal, settingsthatsomeoneelsechangedduringthewaitareleft)
{
    terminalrun run(sumlists({}, "C.UTF-8"));
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    ASSERT_TRUE(run.echooff());
    run.changeattributes([](termios& settings) { settings.c_cc[VERASE] = 0x08; });
    run.type("k");
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
    EXPECT_TRUE(run.attributesasbefore()) << "the program put back settings that were no longer its own";
}

// A signal ends the program at once while the terminal takes no output:
// the request to end bracketed paste is not waited for, and the settings are
// put back all the same.
TEST(signals, asignalendstheprogramwhiletheterminaltakesnooutput)
{
    terminalrun run(sumlists({}, "C.UTF-8"));
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    ASSERT_TRUE(run.echooff());
    run.flow(TCOOFF);
    run.program->send(SIGTERM);
    EXPECT_TRUE(killedby(run.program->wait(std::chrono::seconds{5}), SIGTERM))
        << "the program did not end while the terminal took no output";
    run.flow(TCOON);
    EXPECT_TRUE(run.attributesasbefore());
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

// ---- Interrupted by a handler without SA_RESTART ----

// The program with a timer of its own that interrupts it every millisecond
// (tests/unix/interrupts.cpp, preloaded).
commandline interrupted()
{
    return commandline(
        {SUMLISTS},
        std::vector<std::string>{"LC_ALL=C.UTF-8", preloading(INTERRUPTS), "ASAN_OPTIONS=verify_asan_link_order=0"});
}

// A write that waits for room in a full pipe, interrupted again and again,
// goes on until all of the output is written.
TEST(interrupted, writestoafullpipegoonuntilallisread)
{
    std::array<int, 2> out{};
    ASSERT_EQ(::pipe(out.data()), 0);
    ::fcntl(out[1], F_SETFL, O_NONBLOCK);
    std::string filled;
    const std::string filler(4096, 'x');
    for (ssize_t put = 0; (put = ::write(out[1], filler.data(), filler.size())) > 0;) {
        filled.append(filler, 0, static_cast<std::size_t>(put));
    }
    // Blocking again for the program: its writes wait for room.
    ::fcntl(out[1], F_SETFL, 0);
    const int null = ::open("/dev/null", O_RDWR);
    child program = spawn(interrupted(), {null, out[1], null});
    ::close(out[1]);
    ::close(null);
    std::this_thread::sleep_for(std::chrono::milliseconds{200});
    const std::string read = readuntil(out[0], [](const std::string&) { return false; });
    EXPECT_TRUE(exitedwith(program.wait(bound), 0));
    EXPECT_TRUE(read == filled + oemlines) << "the program's output, after the filler, is not its 167 bytes";
    ::close(out[0]);
}

// The wait, interrupted again and again: for the key however long it takes,
// and for a bracketed paste's pieces for as long as its gap allows.
TEST(interrupted, thewaitgoesonforthekeyandforapaste)
{
    terminalrun run(interrupted());
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    ASSERT_TRUE(run.echooff());
    std::this_thread::sleep_for(std::chrono::milliseconds{300});
    EXPECT_TRUE(run.program->running()) << "the program ended without a key";
    ASSERT_TRUE(run.paste("\x1b[200~echo a\recho b\r\x1b[201~", 8, std::chrono::milliseconds{100}));
    endedbythekey(run);
}

struct hangupcase {
    const char* name;
    std::string typed; // before the terminal goes
};

void PrintTo(const hangupcase& c, std::ostream* out)
{
    *out << c.name;
}

class hangupignored : public ::testing::TestWithParam<hangupcase> {};

// As under nohup: the terminal goes, no signal comes, and every read now ends
// at once. The wait ends, wherever it was, and does not spin.
TEST_P(hangupignored, endsthewait)
{
    terminalrun run(sumlists({}, "C.UTF-8"), "", terminalrun::kind::ownsession, [] { ::signal(SIGHUP, SIG_IGN); });
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    ASSERT_TRUE(run.echooff());
    if (!GetParam().typed.empty()) {
        run.type(GetParam().typed);
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    run.hangup();
    EXPECT_TRUE(run.program->wait(bound).has_value()) << "the program still waits on a terminal that is gone";
}

INSTANTIATE_TEST_SUITE_P(sumlists, hangupignored,
                         ::testing::Values(hangupcase{"waiting", ""}, hangupcase{"halfakey", "\x1b[1;"},
                                           hangupcase{"inapaste", "echo one\r"},
                                           hangupcase{"inabracketedpaste", "\x1b[200~echo one\r"}),
                         casename);

// ---- Stopped and continued, in other conditions ----

struct stoppedcase {
    const char* name;
    std::function<void()> prepare;             // in the child, before the program
    std::function<void(terminalrun&)> stopped; // while the program is stopped
};

void PrintTo(const stoppedcase& c, std::ostream* out)
{
    *out << c.name;
}

class stoppedwhen : public ::testing::TestWithParam<stoppedcase> {};

// Stopped by SIGTSTP, the terminal is as found; continued, the wait's mode
// is back; after the key, the terminal is as found, or as the shell set it
// while the program was stopped.
TEST_P(stoppedwhen, thewaitgoesonandputstheterminalbackafterthekey)
{
    terminalrun run(sumlists({}, "C.UTF-8"), "", terminalrun::kind::jobcontrol, GetParam().prepare);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    ASSERT_TRUE(run.echooff());
    run.program->send(SIGTSTP);
    ASSERT_TRUE(run.program->stopped(bound));
    EXPECT_TRUE(run.attributesasbefore()) << "while stopped";
    if (GetParam().stopped) {
        GetParam().stopped(run);
    }
    run.program->send(SIGCONT);
    ASSERT_TRUE(run.echooff()) << "once continued";
    keyendsthewait(run, "k");
}

INSTANTIATE_TEST_SUITE_P(sumlists, stoppedwhen,
                         ::testing::Values(stoppedcase{"stdinnonblocking", nonblockinginput, nullptr},
                                           // As after trap '' CONT in the shell that starts it.
                                           stoppedcase{"sigcontignored", [] { ::signal(SIGCONT, SIG_IGN); }, nullptr},
                                           // As stty -ixon while the program is stopped: after the key
                                           // the new setting is in force.
                                           stoppedcase{"thesettingschangedmeanwhile", nullptr,
                                                       [](terminalrun& run) {
                                                           run.changeattributes(
                                                               [](termios& now) { now.c_iflag &= ~IXON; });
                                                       }}),
                         casename);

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

// ---- The harness ----

TEST(harness, aprogramthatcannotstartfailsitstestatonce)
{
    const auto start = std::chrono::steady_clock::now();
    bool started = true;
    EXPECT_NONFATAL_FAILURE(
        {
            terminalrun run(commandline({"/nonexistent/sumlists"}));
            started = run.started();
        },
        "could not be started");
    EXPECT_FALSE(started);
    EXPECT_LT(std::chrono::steady_clock::now() - start, bound / 2) << "it waited for the program";
}

} // namespace
