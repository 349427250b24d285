#include "sumlist.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

void* nodepool::take(std::size_t size, std::size_t align)
{
    if (size > slotsize || align > slotalign) {
        std::fputs("sumlists: a list element does not fit in its pool's slot\n", stderr);
        std::abort();
    }
    if (freed != nullptr) {
        void* slot = freed;
        freed = *static_cast<void**>(slot);
        return slot;
    }
    if (used == capacity) {
        std::fputs("sumlists: a list pool has no slot left\n", stderr);
        std::abort();
    }
    return storage + slotsize * used++;
}

void nodepool::give(void* slot) noexcept
{
    *static_cast<void**>(slot) = freed;
    freed = slot;
}

void mergesums(sumlist& into, sumlist& from)
{
    // The standard list's merge relinks, orders by the records' own
    // ordering, and keeps into's record first among equals.
    into.merge(from);
}
