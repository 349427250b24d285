// A Windows program, 32-bit or 64-bit, end to end under Wine, on a system
// set up for Russian and on systems that are not: on a pipe without console
// input, and in a console on a pseudo-terminal, whatever the console's code
// page.

#include "harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace harness;

// Wine takes the Windows system's locale, and with it the code pages, from
// the Unix locale it starts in.
struct windowssystem {
    const char* name;
    const char* locale;
};
constexpr windowssystem russian{"russian", "ru_RU.UTF-8"}; // ANSI 1251, OEM 866
constexpr windowssystem othersystems[] = {
    {"english", "en_US.UTF-8"}, // 1252, 437
    {"german", "de_DE.UTF-8"},  // 1252, 850
    {"greek", "el_GR.UTF-8"},   // 1253, 737
    // Only the OEM code page differs from a Russian system's.
    {"serbiancyrillic", "sr_RS.UTF-8@cyrillic"}, // 1251, 855
};

// The program as shipped, or a test copy of it beside it, on a system.
commandline sumlistsexe(const std::vector<std::string>& arguments = {}, const windowssystem& system = russian,
                        const std::string& program = SUMLISTSEXE)
{
    std::vector<std::string> words{WINERUN, "--locale", system.locale, program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return commandline(words);
}

// A file of this system as a Windows program names it: in a Wine prefix, / is
// the drive Z:.
std::string windowspath(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

// The program started in a console that the helper sets up first (see
// inconsole.cpp). The helper is beside the program, so both run in one Wine
// prefix.
commandline inconsole(const std::string& setup, const std::string& program = windowspath(SUMLISTSEXE))
{
    return commandline({WINERUN, INCONSOLE, setup, program});
}

TEST(wine, writesthesamebytesasonlinuxwithcrlflineends)
{
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"-x", "list"}}) {
        const runresult run = runpiped(sumlistsexe(arguments), keyboardless::devnull);
        EXPECT_TRUE(exitedwith(run.status, 0));
        EXPECT_EQ(run.output, crlf(oemlines));
    }
}

// On a system that is not Russian: the shipped program, whose manifest asks
// for the Russian code pages as Windows 11 honours it; a copy whose manifest
// asks for none, as Windows 10 and older see it; and a copy that runs in
// UTF-8, as on a system set to use it for every program. Each writes the
// same bytes as on a Russian system, and a console shows the same letters.
struct programonsystem {
    const char* program;
    windowssystem system;
};

void PrintTo(const programonsystem& c, std::ostream* out)
{
    *out << c.program << "on" << c.system.name;
}

commandline startedon(const programonsystem& c)
{
    return sumlistsexe({}, c.system, std::string(WINDOWSBUILD) + "/" + c.program);
}

std::vector<programonsystem> programsonothersystems()
{
    std::vector<programonsystem> cases;
    for (const char* program : {"sumlists.exe", "sumlists-nocodepage.exe", "sumlists-utf8.exe"}) {
        for (const windowssystem& system : othersystems) {
            cases.push_back({program, system});
        }
    }
    return cases;
}

class othersystem : public ::testing::TestWithParam<programonsystem> {};

TEST_P(othersystem, writesthesamebytesasonarussiansystem)
{
    const runresult run = runpiped(startedon(GetParam()), keyboardless::devnull);
    EXPECT_TRUE(exitedwith(run.status, 0));
    EXPECT_EQ(run.output, crlf(oemlines));
    EXPECT_EQ(run.output.size(), 169U);
}

TEST_P(othersystem, aconsoleshowsthecaptionsinletters)
{
    if (std::string(GetParam().system.locale) == "sr_RS.UTF-8@cyrillic") {
        GTEST_SKIP() << "Wine writes a console to the terminal in the set of the Unix locale it starts in, and "
                        "Debian has no sr_RS.UTF-8@cyrillic to make: it shows '?' for every letter";
    }
    terminalrun run(startedon(GetParam()));
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    run.type("k");
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
}

INSTANTIATE_TEST_SUITE_P(sumlists, othersystem, ::testing::ValuesIn(programsonothersystems()),
                         [](const ::testing::TestParamInfo<programonsystem>& info) {
                             std::string name = std::string(info.param.program) + "on" + info.param.system.name;
                             name.erase(std::remove_if(
                                            name.begin(), name.end(),
                                            [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }),
                                        name.end());
                             return name;
                         });

// The file properties that Windows shows, from the version resource.
TEST(wine, theversionresourcegivestheprojectsversionandcopyright)
{
    std::ifstream licence(LICENSEFILE);
    std::string copyright;
    while (std::getline(licence, copyright) && copyright.rfind("Copyright ", 0) != 0) {
    }
    ASSERT_FALSE(copyright.empty()) << "no Copyright line in " << LICENSEFILE;
    const std::string version = PROJECTVERSION;

    const runresult run =
        runpiped(commandline({WINERUN, VERSIONINFO, windowspath(SUMLISTSEXE)}), keyboardless::devnull);
    ASSERT_TRUE(exitedwith(run.status, 0)) << run.errors;
    std::istringstream fields(run.output);
    std::string description;
    std::vector<std::string> others;
    for (std::string field; std::getline(fields, field);) {
        if (!field.empty() && field.back() == '\r') {
            field.pop_back();
        }
        if (field.rfind("FileDescription=", 0) == 0) {
            description = field;
        } else {
            others.push_back(field);
        }
    }
    EXPECT_GT(description.size(), std::string("FileDescription=").size());
    const std::vector<std::string> expected = {
        "fixed=" + version + ".0",       "fixedproduct=" + version + ".0", "translation=040904B0",
        "FileVersion=" + version,        "InternalName=sumlists",          "LegalCopyright=" + copyright,
        "OriginalFilename=sumlists.exe", "ProductName=sumlists",           "ProductVersion=" + version,
    };
    EXPECT_EQ(others, expected);
}

// The tests run in a prefix held by the fixture wineprefix, whose server
// stays between programs: on its own it would shut down half a second after
// the last one ended, and a program starting in that moment would be cut off.
// Two programs started well apart, with nothing else running between them,
// are served by one server, which says when it started.
TEST(wine, oneserverservesprogramsstartedsecondsapart)
{
    const auto serverstart = [] {
        const runresult run = runpiped(commandline({WINERUN, HOLDPREFIX, "started"}), keyboardless::devnull);
        EXPECT_TRUE(exitedwith(run.status, 0)) << run.errors;
        return run.output;
    };
    const std::string first = serverstart();
    std::this_thread::sleep_for(std::chrono::milliseconds{2500});
    const std::string second = serverstart();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second) << "the prefix's server ended between the two programs";
}

TEST(wine, afailedwriteissaidandendswithone)
{
    const struct {
        destination output;
        const char* reason;
    } cases[] = {
        // The system's reasons, in Wine's words: ERROR_DISK_FULL, the error
        // of a write to a pipe whose reader is gone (for which the C runtime
        // itself says only "Invalid argument"), and ERROR_INVALID_HANDLE.
        {destination::devfull, "Disk full"},
        {destination::brokenpipe, "Pipe not connected"},
        {destination::closed, "Invalid handle"},
    };
    for (const auto& c : cases) {
        const runresult run = runpiped(sumlistsexe(), keyboardless::devnull, c.output);
        EXPECT_TRUE(exitedwith(run.status, 1)) << c.reason;
        EXPECT_EQ(run.errors, std::string("sumlists: cannot write standard output: ") + c.reason + "\r\n");
    }
}

// ---- In a console ----

struct consolecase {
    const char* name;
    commandline (*start)();
};

void PrintTo(const consolecase& c, std::ostream* out)
{
    *out << c.name;
}

class console : public ::testing::TestWithParam<consolecase> {};

TEST_P(console, showsthecaptionsinlettersthenwaitsforonekey)
{
    terminalrun run(GetParam().start());
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    std::this_thread::sleep_for(std::chrono::milliseconds{300});
    EXPECT_TRUE(run.program->running()) << "the program ended without a key";
    run.type("k");
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
}

INSTANTIATE_TEST_SUITE_P(sumlists, console,
                         ::testing::Values(
                             // The console as the program finds it, in the system's OEM code page.
                             consolecase{"codepage866", [] { return sumlistsexe(); }},
                             // Set by the user beforehand, as chcp does.
                             consolecase{"codepage437", [] { return inconsole("437"); }},
                             consolecase{"codepage65001", [] { return inconsole("65001"); }}),
                         casename);

// Any key ends the wait, whatever the console's input code page, as the
// program reads key presses as UTF-16 records: keys with no character too,
// and a Cyrillic letter that code page 437 cannot hold.
struct consolekeycase {
    const char* name;
    std::string key; // as the terminal sends it to Wine's console
};

void PrintTo(const consolekeycase& c, std::ostream* out)
{
    *out << c.name;
}

class consolekey : public ::testing::TestWithParam<consolekeycase> {};

TEST_P(consolekey, endsthewaitineveryinputcodepage)
{
    for (const char* codepage : {"chcp437", "chcp866", "chcp65001"}) {
        terminalrun run(inconsole(codepage));
        ASSERT_TRUE(run.started());
        EXPECT_EQ(run.shown(threelines), threelines) << codepage;
        // Once the program waits: typed sooner, the key would reach the
        // console's line input.
        std::this_thread::sleep_for(std::chrono::milliseconds{300});
        run.type(GetParam().key);
        EXPECT_TRUE(exitedwith(run.program->wait(std::chrono::seconds{10}), 0))
            << codepage << ": the key did not end the wait";
    }
}

INSTANTIATE_TEST_SUITE_P(sumlists, consolekey,
                         ::testing::Values(consolekeycase{"letter", "k"}, consolekeycase{"escape", "\x1b"},
                                           consolekeycase{"f5", "\x1b[15~"}, consolekeycase{"home", "\x1b[H"},
                                           consolekeycase{"up", "\x1b[A"},
                                           consolekeycase{"cyrillicletter", "\xD0\xB9"}),
                         casename);

// From a file or NUL, as in a batch file, the wait ends at once: as with
// cmd's own pause.
TEST(console, inputfromnulorafileendsthewaitwithoutakey)
{
    for (const std::string& input : {std::string("NUL"), windowspath(LICENSEFILE)}) {
        terminalrun run(inconsole("cmd", windowspath(SUMLISTSEXE) + " < " + input));
        ASSERT_TRUE(run.started());
        EXPECT_EQ(run.shown(threelines), threelines) << input;
        EXPECT_TRUE(exitedwith(run.program->wait(bound), 0)) << input;
    }
}

// A paste ends the wait, and none of it is left for cmd to read: a short one
// that comes at once, and a large one in pieces, as a terminal delivers it.
TEST(console, apasteistakenwhole)
{
    std::string large;
    while (large.size() < 40000) {
        large += "echo pasted " + std::to_string(large.size()) + "\r";
    }
    const struct {
        const char* name;
        std::string text;
        std::size_t piece;
    } cases[] = {
        {"short", "dir /w", 6},
        {"large", large, 4096},
    };
    for (const auto& c : cases) {
        terminalrun run(inconsole("keysleft"));
        ASSERT_TRUE(run.started());
        EXPECT_EQ(run.shown(threelines), threelines) << c.name;
        ASSERT_TRUE(run.paste(c.text, c.piece, std::chrono::milliseconds{1})) << c.name;
        EXPECT_TRUE(run.shows("key presses left: 0")) << c.name << ":\n" << ::testing::PrintToString(run.screen());
        EXPECT_TRUE(exitedwith(run.program->wait(bound), 0)) << c.name;
    }
}

// Input that never stops coming, a key every 10 ms after a paste, ends the
// wait once its bound has passed.
TEST(console, inputthatkeepscomingendsthewaitatitsbound)
{
    terminalrun run(inconsole("keysleft"));
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    EXPECT_TRUE(run.typeuntilended(std::chrono::seconds{10})) << "the wait went on for as long as input came";
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
}

TEST(console, afailedwriteissaidstillwaitsandendswithone)
{
    // Standard output is the console's input: a console, which takes no text.
    terminalrun run(inconsole("conin"));
    ASSERT_TRUE(run.started());
    // Wine's own words for the error, ERROR_INVALID_HANDLE.
    const rows said = {"sumlists: cannot write standard output: Invalid handle"};
    EXPECT_EQ(run.shown(said), said);
    std::this_thread::sleep_for(std::chrono::milliseconds{300});
    EXPECT_TRUE(run.program->running()) << "the program ended without a key";
    run.type("k");
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 1));
    // Whole, once the program has ended: Wine draws the console a character
    // at a time, and the first match may come before the rest.
    EXPECT_EQ(run.settledscreen(), said);
}

// ---- The wait, as on Linux ----

// Standard input a pipe with nothing in it yet: the wait waits for a byte.
TEST(wait, apipeonstandardinputwaitsforabyte)
{
    const lateinput run = byteafter(sumlistsexe(), std::chrono::milliseconds{1000});
    ASSERT_TRUE(run.waited) << "the program ended without a byte";
    EXPECT_TRUE(exitedwith(run.status, 0));
}

// The key is not shown: what the console shows once all has ended is the
// lines and what the helper says after them.
TEST(wait, thekeyisnotechoed)
{
    terminalrun run(inconsole("keysleft"));
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    // Once the program waits: a key typed before then comes while the
    // console still echoes, as it does before any program reads it.
    std::this_thread::sleep_for(std::chrono::milliseconds{300});
    run.type("k");
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
    rows expected = threelines;
    expected.emplace_back("key presses left: 0");
    EXPECT_EQ(run.settledscreen(), expected);
}

// While the program waits, the console gives each key as it is pressed (no
// line input), shows none (no echo) and gives Ctrl+C as a key, not a signal
// (no processed input); once it has ended, its mode is as it was found.
TEST(wait, theconsolesmodeisthewaitsduringitandasfoundafter)
{
    terminalrun run(inconsole("modes"));
    ASSERT_TRUE(run.started());
    EXPECT_TRUE(run.shows("during the wait: line input off, echo off, processed input off"))
        << ::testing::PrintToString(run.screen());
    run.type("k");
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
    EXPECT_TRUE(run.shows("after the program: as found")) << ::testing::PrintToString(run.screen());
}

// Keys that come after a paste, later than the follow-up time, are not part
// of it: they are left for cmd.
TEST(wait, akeylaterthanthefollowuptimeafterapasteisleft)
{
    terminalrun run(inconsole("keyslater"));
    ASSERT_TRUE(run.started());
    // Typed once the program waits: typed sooner, under load, the paste and
    // the later key would all be there when the wait begins.
    ASSERT_TRUE(run.shows("the program waits"));
    const rows shown = run.screen();
    EXPECT_EQ(rows(shown.begin(), shown.begin() + std::min(shown.size(), threelines.size())), threelines);
    ASSERT_TRUE(run.paste("dir /w", 6, std::chrono::milliseconds{1}));
    std::this_thread::sleep_for(std::chrono::milliseconds{300});
    run.type("x");
    EXPECT_TRUE(run.shows("key presses left: 1")) << ::testing::PrintToString(run.screen());
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
}

} // namespace
