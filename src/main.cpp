// Builds two lists of sum records, shows them, merges the second into the
// first in ascending order of sums, shows the result and waits for a key.

#include "platform/platform.h"
#include "sumclass.h"
#include "sumlist.h"
#include "text.h"
#include "textout.h"
#include "tooem.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// The captions, in Windows-1251. Constants, not texts, so that nothing is
// made for them before the run begins.
constexpr std::string_view firstcaption = "\xCF\xE5\xF0\xE2\xFB\xE9 \xF1\xEF\xE8\xF1\xEE\xEA: "; // "Первый список: "
constexpr std::string_view secondcaption = "\xC2\xF2\xEE\xF0\xEE\xE9 \xF1\xEF\xE8\xF1\xEE\xEA: "; // "Второй список: "
constexpr std::string_view mergedcaption =
    "\xCE\xE1\xFA\xE5\xE4\xE8\xED\xE5\xED\xED\xFB\xE9 \xF1\xEF\xE8\xF1\xEE\xEA: "; // "Объединенный список: "

// Captions are shown in the console's code page: a text of the caption's
// bytes goes through the translation, and both are gone once it is written.
void writecaption(textout& out, std::string_view caption)
{
    out.add(tooem(text(caption)));
}

void writesums(textout& out, const sumlist& list)
{
    for (const sumclass& record : list) {
        out.addnumber(record.getsum());
        out.add(" ");
    }
}

void endline(textout& out)
{
    out.add("\n");
    out.flush();
}

// Says on standard error, in one line, what could not be done and the
// system's reason, in a buffer of its own: the line is said when memory has
// run out too.
void say(std::string_view what, const char* reason)
{
    std::array<char, 512> line{};
    std::size_t length = 0;
    for (const std::string_view part : {std::string_view("sumlists: "), what, std::string_view(": "),
                                        std::string_view(reason, std::strlen(reason))}) {
        // A reason too long for the line is cut, and the line still ends.
        const std::size_t taken = part.size() < line.size() - 1 - length ? part.size() : line.size() - 1 - length;
        std::memcpy(line.data() + length, part.data(), taken);
        length += taken;
    }
    line[length++] = '\n';
    platform::writeerror(std::string_view(line.data(), length));
}

// Whether all of standard output was written; if not, says why on standard
// error.
bool allwritten(const textout& out)
{
    if (out.failure() == nullptr) {
        return true;
    }
    say("cannot write standard output", out.failure());
    return false;
}

} // namespace

int main()
{
    textout out;
    // The twenty records' storage.
    sumpool<20> pool;

    sumlist first{pool};
    for (std::int32_t i = 0; i < 10; ++i) {
        first.push_back(sumclass(i, i));
    }
    writecaption(out, firstcaption);
    writesums(out, first);
    endline(out);

    sumlist second{pool};
    for (std::int32_t i = 0; i < 10; ++i) {
        second.push_back(sumclass(5 * i, 10 * i));
    }
    writecaption(out, secondcaption);
    writesums(out, second);
    endline(out);

    mergesums(first, second);
    writecaption(out, mergedcaption);
    writesums(out, first);
    // No line end follows, but the merged list is on screen during the wait.
    out.flush();
    const bool written = allwritten(out);

    if (const char* notputback = platform::getkey()) {
        say("cannot put the terminal's settings back", notputback);
        return 1;
    }
    return written ? 0 : 1;
}
