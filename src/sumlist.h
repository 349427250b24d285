#pragma once

// The run's lists of sum records, and the ordered merge of one into another.

#include "sumclass.h"

#include <list>

// A doubly linked list of records held by value.
using sumlist = std::list<sumclass>;

// Merges from into into, both in ascending order of sums, by relinking
// from's records, never copying them: into then holds all of them in that
// order, a record of its own in front of one of from's with an equal sum,
// and from is empty.
void mergesums(sumlist& into, sumlist& from);
