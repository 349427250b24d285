#include "sumlist.h"

void mergesums(sumlist& into, sumlist& from)
{
    // The standard list's merge relinks, orders by the records' own
    // ordering, and keeps into's record first among equals.
    into.merge(from);
}
