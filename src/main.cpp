// Builds two lists of sum records, shows them, merges the second into the
// first in ascending order of sums, shows the result and waits for a key.

#include "platform/platform.h"
#include "sumclass.h"
#include "sumlist.h"
#include "textout.h"
#include "tooem.h"

#include <cstdint>
#include <string>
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
    out.add(tooem(std::string(caption)));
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

// Whether all of standard output was written; if not, says why on standard
// error.
bool allwritten(const textout& out)
{
    if (out.failure().empty()) {
        return true;
    }
    const std::string message = "sumlists: cannot write standard output: " + out.failure() + "\n";
    platform::writeerror(message);
    return false;
}

} // namespace

int main()
{
    textout out;

    sumlist first;
    for (std::int32_t i = 0; i < 10; ++i) {
        first.push_back(sumclass(i, i));
    }
    writecaption(out, firstcaption);
    writesums(out, first);
    endline(out);

    sumlist second;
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

    const std::string notputback = platform::getkey();
    if (!notputback.empty()) {
        platform::writeerror("sumlists: cannot put the terminal's settings back: " + notputback + "\n");
        return 1;
    }
    return written ? 0 : 1;
}
