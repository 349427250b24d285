#pragma once

// What the end-to-end tests run programs with: processes on pipes and files
// (process.h), and pseudo-terminals with what they show (terminal.h).

#include "process.h"  // IWYU pragma: export
#include "terminal.h" // IWYU pragma: export
