// The program end to end, signals and job control during the wait: the
// signals that end it, stops and continues, a shell's jobs, a hang-up, and
// handlers of someone else's.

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

// Stops and continues during the wait, one after another: while stopped by
// SIGTSTP, SIGTTIN or SIGTTOU (sent with kill, as from another shell) the
// terminal is as found, once continued the wait's mode is back, and after
// the key the terminal is as found. SIGSTOP has no handler, and leaves the
// wait's mode on while stopped.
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
            if (step.signo != SIGSTOP) {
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
                      stopcase{"tstpafterstop", {{SIGSTOP, true}, {SIGCONT, false}, {SIGTSTP, true}, {SIGCONT, false}}},
                      stopcase{"ttinthencontinue", {{SIGTTIN, true}, {SIGCONT, false}}},
                      stopcase{"ttouthencontinue", {{SIGTTOU, true}, {SIGCONT, false}}},
                      stopcase{"ttinafterttou",
                               {{SIGTTOU, true}, {SIGCONT, false}, {SIGTTIN, true}, {SIGCONT, false}}}),
    casename);

// Stopped halfway through a bracketed paste for longer than the paste's gap,
// then continued: the time stopped does not count, and the rest of the paste
// is the program's too.
TEST(signals, apastestoppedhalfwayisstilltakenafterthecontinue)
{
    terminalrun run(sumlists({}, "C.UTF-8"), "", terminalrun::kind::jobcontrol);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    ASSERT_TRUE(run.echooff());
    run.type("\x1b[200~echo one\r");
    std::this_thread::sleep_for(std::chrono::milliseconds{100});
    run.program->send(SIGTSTP);
    ASSERT_TRUE(run.program->stopped(bound));
    std::this_thread::sleep_for(std::chrono::milliseconds{1500});
    run.program->send(SIGCONT);
    ASSERT_TRUE(run.echooff());
    run.type("echo LEAKED\r\x1b[201~");
    endedbythekey(run);
}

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
// runs script, then says how the job ended ("ended STATUS"). What the script
// says starts a row of its own (say), as the program's last line has no line
// end, and a shell may or may not say on the terminal that the job stopped
// ("[1]+  Stopped", which bash 5.2.37 and later leave out here).
commandline injob(const std::string& script)
{
    // wait reports a stop of the job too (128 + SIGSTOP, SIGTSTP, SIGTTIN,
    // SIGTTOU); the job has ended when it reports anything else. Once bash
    // has said on the terminal how the job ended ("[1]+  Terminated"), which
    // it may do first, it has forgotten the job: wait then says 127.
    const std::string preamble =
        "set -m\n"
        "say() { printf '\\n%s\\n' \"$*\"; }\n"
        "ended() {\n"
        "  while wait %1 2>/dev/null; s=$?; [ $s -ge 147 ] && [ $s -le 150 ]; do sleep 0.01; done\n"
        "  say \"ended $s\"\n"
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
        jobcase{"stoppedthenkilled", "\"$1\"; say \"stopped $?\"; kill %1; ended", true, false, "ended 143",
                "Terminated"},
        jobcase{"inthebackgroundthenkilled", "\"$1\" & stopped; kill %1; ended", false, false, "ended 143",
                "Terminated"},
        jobcase{"stoppedthenbackgroundthenforeground",
                "\"$1\"; say \"stopped $?\"; bg %1 >/dev/null; stopped; fg %1 >/dev/null; say \"ended $?\"", true, true,
                "ended 0"},
        jobcase{"inthebackgroundthenforeground", "\"$1\" & stopped; fg %1 >/dev/null; say \"ended $?\"", false, true,
                "ended 0"},
        // Started with SIGCONT ignored: only the continue from fg brings the
        // wait's mode.
        jobcase{"sigcontignoredinthebackgroundthenforeground",
                "trap '' CONT; \"$1\" & stopped; fg %1 >/dev/null; say \"ended $?\"", false, true, "ended 0"}),
    casename);

// After SIGSTOP, which no handler sees, the shell has the terminal back;
// kill %1 then ends the program, which writes nothing to the terminal, not
// even the request that ends bracketed paste, and changes no setting: the
// terminal is the shell's.
TEST(jobcontrol, nothingiswrittenoncetheshellhastheterminalback)
{
    terminalrun run(injob(R"("$1"; say "stopped $?"; kill %1; ended)"));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.echooff());
    run.signalforeground(SIGSTOP);
    const std::string all = run.bytesuntil([](const std::string& bytes) {
        const std::size_t ended = bytes.find("ended ");
        return ended != std::string::npos && bytes.find('\n', ended) != std::string::npos;
    });
    const std::size_t stopped = all.find("stopped 147");
    ASSERT_NE(stopped, std::string::npos) << ::testing::PrintToString(all);
    EXPECT_EQ(pasterequests(all.substr(stopped)), "") << "written once the shell had the terminal";
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
}

TEST(terminal, ahangupendsthewait)
{
    terminalrun run(sumlists({}, "C.UTF-8"));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.echooff());
    run.hangup();
    EXPECT_TRUE(run.program->wait(bound).has_value()) << "the program still waits on a terminal that is gone";
}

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

// A stack overflow in the wait (tests/unix/overflow.cpp, preloaded): the
// handler runs on a stack of its own, puts the terminal back, and the
// program ends by SIGSEGV.
TEST(signals, astackoverflowputstheterminalback)
{
    std::vector<std::string> variables = sanitizersleavesignals();
    variables.insert(variables.end(),
                     {"LC_ALL=C.UTF-8", preloading(OVERFLOW), "ASAN_OPTIONS=verify_asan_link_order=0"});
    terminalrun run(commandline({SUMLISTS}, variables));
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    EXPECT_TRUE(killedby(run.program->wait(bound), SIGSEGV));
    EXPECT_TRUE(run.attributesasbefore()) << "the terminal was left in the wait's mode";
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
    const std::string filled = fill(out[1]);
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

// ---- A hang-up with SIGHUP ignored ----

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
                         ::testing::Values(stoppedcase{"asfound", nullptr, nullptr},
                                           stoppedcase{"stdinnonblocking", nonblockinginput, nullptr},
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

} // namespace
