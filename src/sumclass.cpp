/*
 * Ends the run on overflow; not being constexpr, it makes an overflowing constant fail to compile.
 */
#include "sumclass.h"

#include <cstdio>
#include <cstdlib>

void sumclass::overflowed()
{
    std::fputs("sumlists: the sum of a record's operands does not fit in 32 bits\n", stderr);
    std::abort();
}
