// Builds two lists of sum records, shows them, merges the second into the
// first in ascending order of sums, shows the result and waits for a key.

#include "platform/platform.h"
#include "sumclass.h"
#include "tooem.h"

#include <cstdint>
#include <iostream>
#include <list>
#include <string>

namespace {

using sumlist = std::list<sumclass>;

// The captions, in Windows-1251.
const std::string firstcaption = "\xCF\xE5\xF0\xE2\xFB\xE9 \xF1\xEF\xE8\xF1\xEE\xEA: "; // "Первый список: "
const std::string secondcaption = "\xC2\xF2\xEE\xF0\xEE\xE9 \xF1\xEF\xE8\xF1\xEE\xEA: "; // "Второй список: "
const std::string mergedcaption =
    "\xCE\xE1\xFA\xE5\xE4\xE8\xED\xE5\xED\xED\xFB\xE9 \xF1\xEF\xE8\xF1\xEE\xEA: "; // "Объединенный список: "

// Captions are shown in the console's code page.
void writecaption(const std::string& caption)
{
    std::cout << tooem(caption);
}

void writesums(const sumlist& list)
{
    for (const sumclass& record : list) {
        std::cout << record.getsum() << ' ';
    }
}

void endline()
{
    std::cout << '\n' << std::flush;
}

// Whether all of standard output was written; if not, says why on standard
// error.
bool allwritten(const platform::console& console)
{
    const std::string reason = console.failure();
    if (reason.empty()) {
        return true;
    }
    std::cerr << "sumlists: cannot write standard output: " << reason << std::endl;
    return false;
}

} // namespace

int main()
{
    // Not const: std::cout writes through it.
    platform::console console;

    sumlist first;
    for (std::int32_t i = 0; i < 10; ++i) {
        first.push_back(sumclass(i, i));
    }
    writecaption(firstcaption);
    writesums(first);
    endline();

    sumlist second;
    for (std::int32_t i = 0; i < 10; ++i) {
        second.push_back(sumclass(5 * i, 10 * i));
    }
    writecaption(secondcaption);
    writesums(second);
    endline();

    // Relinks the second list's records into the first; on equal sums the
    // first list's record stays in front. The second list ends empty.
    first.merge(second);
    writecaption(mergedcaption);
    writesums(first);
    // No line end follows, but the merged list is on screen during the wait.
    std::cout.flush();
    const bool written = allwritten(console);

    platform::getkey();
    return written ? 0 : 1;
}
