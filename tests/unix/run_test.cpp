// The Linux program end to end: on pipes without a keyboard, and on
// pseudo-terminals in a UTF-8 and in the C locale.

#include "harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace harness;

const std::string utf8lines = crlf("Первый список: 0 2 4 6 8 10 12 14 16 18 \n"
                                   "Второй список: 0 15 30 45 60 75 90 105 120 135 \n"
                                   "Объединенный список: 0 0 2 4 6 8 10 12 14 15 16 18 30 45 60 75 90 105 120 135 ");

commandline sumlists(const std::vector<std::string>& arguments = {}, const std::string& locale = "")
{
    std::vector<std::string> words{SUMLISTS};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return commandline(words, locale);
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
    const pipedresult run = runpiped(sumlists(GetParam().arguments), GetParam().input);
    EXPECT_TRUE(exitedwith(run.status, 0));
    EXPECT_EQ(run.output.size(), 167U);
    EXPECT_EQ(run.output, oemlines);
}

INSTANTIATE_TEST_SUITE_P(
    sumlists, piped,
    ::testing::Values(pipedcase{"stdinfromdevnull", {}, keyboardless::devnull},
                      pipedcase{"withargumentsandoneinputbyte", {"-x", "--help", "list"}, keyboardless::onebyte},
                      pipedcase{"stdinclosed", {"ignored"}, keyboardless::closed}),
    [](const ::testing::TestParamInfo<pipedcase>& info) { return std::string(info.param.name); });

// ---- On a pseudo-terminal ----

struct localecase {
    const char* name;
    const char* locale;
    std::string screen;
};

void PrintTo(const localecase& c, std::ostream* out)
{
    *out << c.name;
}

class terminallocale : public ::testing::TestWithParam<localecase> {};

TEST_P(terminallocale, showsthelinesthenwaitsforonekey)
{
    const localecase& c = GetParam();
    terminalrun run(sumlists({}, c.locale));
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.screen(c.screen.size()), c.screen);
    ASSERT_TRUE(run.echooff());
    std::this_thread::sleep_for(std::chrono::milliseconds{100});
    EXPECT_TRUE(run.program->running()) << "the program ended without a key";

    run.type("k");
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
    const auto [shown, unread] = run.leftovers();
    EXPECT_EQ(shown, "") << "the key was echoed";
    EXPECT_EQ(unread, "");
    EXPECT_TRUE(run.attributesasbefore());
}

INSTANTIATE_TEST_SUITE_P(sumlists, terminallocale,
                         ::testing::Values(localecase{"utf8", "C.UTF-8", utf8lines},
                                           // The C locale's character set has no Cyrillic.
                                           localecase{"clocale", "C", crlf(oemlines)}),
                         [](const ::testing::TestParamInfo<localecase>& info) { return std::string(info.param.name); });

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
    EXPECT_EQ(run.screen(utf8lines.size()), utf8lines);
    ASSERT_TRUE(run.echooff());

    run.type(GetParam().bytes);
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
    const auto [shown, unread] = run.leftovers();
    EXPECT_EQ(shown, "") << "the key was echoed";
    EXPECT_EQ(unread, "") << "part of the key was left for the shell";
    EXPECT_TRUE(run.attributesasbefore());
}

INSTANTIATE_TEST_SUITE_P(sumlists, terminalkey,
                         ::testing::Values(keycase{"letter", "k"}, keycase{"enter", "\r"}, keycase{"arrowup", "\x1b[A"},
                                           keycase{"functionfive", "\x1b[15~"}, keycase{"escape", "\x1b"},
                                           keycase{"cyrillicletter", "й"}, keycase{"ctrlc", "\x03"},
                                           keycase{"ctrlz", "\x1a"}, keycase{"ctrlbackslash", "\x1c"},
                                           keycase{"ctrld", "\x04"}, keycase{"ctrls", "\x13"},
                                           keycase{"ctrlv", "\x16"}),
                         [](const ::testing::TestParamInfo<keycase>& info) { return std::string(info.param.name); });

TEST(terminal, akeytypedbeforethewaitendsit)
{
    terminalrun run(sumlists({}, "C.UTF-8"), "k");
    ASSERT_TRUE(run.started());
    // The terminal echoed the key, as it does before any program reads it.
    EXPECT_EQ(run.screen(1 + utf8lines.size()), "k" + utf8lines);
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
    const auto [shown, unread] = run.leftovers();
    EXPECT_EQ(unread, "");
    EXPECT_TRUE(run.attributesasbefore());
}

} // namespace
