// The 32-bit Windows program end to end under Wine, on a system set up for
// Russian: on a pipe without console input, and in a console on a
// pseudo-terminal, whatever the console's code page.

#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace harness;

commandline sumlistsexe(const std::vector<std::string>& arguments = {})
{
    std::vector<std::string> words{WINERUN, SUMLISTSEXE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return commandline(words);
}

// The program started in a console that the helper sets up first (see
// inconsole.cpp). The helper is beside the program, so both run in one Wine
// prefix, where / is the drive Z:.
commandline inconsole(const std::string& setup)
{
    std::string program = std::string("Z:") + SUMLISTSEXE;
    std::replace(program.begin(), program.end(), '/', '\\');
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

TEST(wine, afailedwriteissaidandendswithone)
{
    const struct {
        destination output;
        const char* reason;
    } cases[] = {
        {destination::devfull, "No space left on device"},
        {destination::closed, "Bad file descriptor"},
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
                         [](const ::testing::TestParamInfo<consolecase>& info) {
                             return std::string(info.param.name);
                         });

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
}

} // namespace
