/*
 * Starts each test from reset engine statics with a save directory of its own, and resets and
 * deletes them again afterwards.
 */
#include "tests/support/WorldFixture.h"

#include <cstdlib>

#include "engine/platform/SaveFile.h"

namespace test {

void WorldFixture::SetUp() {
    engine::Statics::ResetAll();
    engine::Clock::UseFixedDelta(1.0 / 60.0);
    engine::Random::Seed(12345);
    std::string pattern = (std::filesystem::temp_directory_path() / "ironhull-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, hence the writable string; if it fails, tempDir stays
    // empty and TearDown deletes nothing.
    if (char* made = mkdtemp(pattern.data())) tempDir = made;
    engine::SaveFile::SetDirectoryForTests(tempDir);
    engine::Log::StartCapture();
}

void WorldFixture::TearDown() {
    engine::Statics::ResetAll();
    engine::SaveFile::SetDirectoryForTests(tempDir);
    std::error_code ec;
    if (!tempDir.empty()) std::filesystem::remove_all(tempDir, ec);
}

} // namespace test
