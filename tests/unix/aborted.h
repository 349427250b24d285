#pragma once

// Whether a death test's program ended as std::abort ends it here: by
// SIGABRT.

#include <gtest/gtest.h>

#include <csignal>

inline ::testing::KilledBySignal aborted()
{
    return ::testing::KilledBySignal(SIGABRT);
}
