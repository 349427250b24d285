#pragma once

// Whether a death test's program ended as std::abort ends it here: with
// exit code 3, the C runtime's for an abort.

#include <gtest/gtest.h>

inline ::testing::ExitedWithCode aborted()
{
    return ::testing::ExitedWithCode(3);
}
