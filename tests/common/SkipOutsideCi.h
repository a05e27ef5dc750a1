#pragma once
// Pixel and sound-device tests need a display or an audio driver. On a developer's machine
// without one they step aside; in CI (CI set in the environment) that would hide a broken
// set-up, so there the same condition fails the test.

#include <gtest/gtest.h>

#include <cstdlib>

#define SKYREACH_SKIP_OUTSIDE_CI(reason)                                                           \
    do {                                                                                           \
        if (std::getenv("CI") != nullptr) {                                                        \
            FAIL() << "in CI: " << reason;                                                         \
        }                                                                                          \
        GTEST_SKIP() << reason;                                                                    \
    } while (false)
