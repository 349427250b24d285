// The 32-bit Windows program end to end under Wine, on a system set up for
// Russian: on a pipe without console input, and on a pseudo-terminal.

#include "harness.h"

#include <gtest/gtest.h>

#include <chrono>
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

// The digits that text shows on a terminal, leaving out those of its control
// sequences (ESC [, parameters, one final byte from @ to ~).
std::string showndigits(const std::string& text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            i += 2;
            while (i < text.size() && (text[i] < '@' || text[i] > '~')) {
                ++i;
            }
        } else if (text[i] >= '0' && text[i] <= '9') {
            result += text[i];
        }
    }
    return result;
}

TEST(wine, writesthesamebytesasonlinuxwithcrlflineends)
{
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"-x", "list"}}) {
        const runresult run = runpiped(sumlistsexe(arguments), keyboardless::devnull);
        EXPECT_TRUE(exitedwith(run.status, 0));
        EXPECT_EQ(run.output, crlf(oemlines));
    }
}

TEST(wine, waitsonaterminaluntilakeyistyped)
{
    terminalrun run(sumlistsexe());
    ASSERT_TRUE(run.started());
    // Wine's console draws the text a character at a time between escape
    // sequences, and moves the cursor for a space; the merged list is on the
    // screen once the digits shown end with its digits.
    const std::string merged = "0024681012141516183045607590105120135";
    const auto complete = [&merged](const std::string& text) { return endswith(showndigits(text), merged); };
    const std::string screen = run.screenuntil(complete);
    ASSERT_TRUE(complete(screen)) << screen;
    std::this_thread::sleep_for(std::chrono::milliseconds{300});
    EXPECT_TRUE(run.program->running()) << "the program ended without a key";

    run.type("k");
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
}

} // namespace

namespace {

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

} // namespace
