#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Log.h"

int main(int argc, char** argv) {
    // Mesa writes newly compiled shaders to its disk cache from a thread of its own, which can still be
    // at it when a short GL test exits; LeakSanitizer's exit-time tracer then crashes ("Tracer caught
    // signal 11") and fails a test that passed. The tests compile their few shaders afresh instead.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    ::testing::InitGoogleTest(&argc, argv);
    engine::Log::SetEcho(false);
    return RUN_ALL_TESTS();
}
