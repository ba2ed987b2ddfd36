#pragma once

#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

namespace test {

// Where CI is set, a missing GL context fails the test: a skipped test cannot catch a broken
// renderer, and the build machines are set up to have one (Mesa's llvmpipe under SDL's offscreen
// driver). Elsewhere the test is skipped, as on a machine without the Mesa drivers.
inline bool IsGlRequired() {
    const char* ci = std::getenv("CI");
    return ci && *ci && std::string_view(ci) != "0" && std::string_view(ci) != "false";
}

} // namespace test

// For a fixture's SetUp that could not open a GL window.
#define IRONHULL_NO_GL(what)                                                                                 \
    do {                                                                                                     \
        if (::test::IsGlRequired()) FAIL() << what << " (CI is set, so a missing GL context fails)";         \
        GTEST_SKIP() << what;                                                                                \
    } while (0)
