/*
 * Checks opening addresses, quitting and vibrating against the fake services, which record each
 * request so that the tests can read it back. Requests are counted at once, while the length of a
 * vibration is measured by running frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/platform/Services.h"
#include "tests/support/WorldFixture.h"

using engine::Services;

namespace {

class ServicesTest : public test::WorldFixture {};

TEST_F(ServicesTest, FakeRecordsAddressesAndRefusesUnsafeOnes) {
    ASSERT_TRUE(Services::IsFake());
    Services::OpenURL("https://example.org/ironhull");
    Services::OpenURL("mailto:tanks@example.org");
    for (const char* bad : {"", "file:///etc/passwd", "javascript:alert(1)", "https://example.org/a b",
                            "https://example.org/\n", "example.org", "; rm -rf ~"})
        Services::OpenURL(bad);
    EXPECT_EQ(Services::OpenedURLs(),
              (std::vector<std::string>{"https://example.org/ironhull", "mailto:tanks@example.org"}));
    // One log line for each of the seven refused addresses, and none for the two that were
    // accepted.
    EXPECT_EQ(FullLog().size(), 7u);
}

TEST_F(ServicesTest, QuitIsCountedAndEndsTheLoopAfterTheFrame) {
    Services::Quit();
    EXPECT_EQ(Services::QuitRequests(), 1);
    // No frame has run since the call, so the request is visible to the world at once.
    EXPECT_TRUE(engine::World::IsQuitRequested());
}

TEST_F(ServicesTest, VibrationRequestsWhileOneRunsAreMergedButCounted) {
    // Contact damage asks every frame.
    for (int i = 0; i < 5; ++i) {
        Services::Vibrate();
        Frames(1);
    }
    EXPECT_EQ(Services::VibrationRequests(), 5);
    EXPECT_EQ(Services::VibrationsStarted(), 1);
    EXPECT_TRUE(Services::IsVibrating());
    // Turns seconds into frames at 60 a second. The cast may drop a fraction, but the five frames
    // already run since the vibration started make up for it.
    Frames(static_cast<int>(Services::kVibrationSeconds * 60));
    EXPECT_FALSE(Services::IsVibrating());
    Services::Vibrate();
    EXPECT_EQ(Services::VibrationRequests(), 6);
    EXPECT_EQ(Services::VibrationsStarted(), 2);
}

TEST_F(ServicesTest, MobileOnlyByOverrideOnADesktopAndResetClearsEverything) {
    EXPECT_FALSE(Services::IsMobile());
    Services::SetMobileOverride(true);
    EXPECT_TRUE(Services::IsMobile());
    Services::OpenURL("https://example.org/");
    Services::Vibrate();
    Services::Quit();
    Services::UsePlatform();
    // The fake is in use again after this, although UsePlatform was called just before.
    engine::Statics::ResetAll();
    EXPECT_FALSE(Services::IsMobile());
    EXPECT_TRUE(Services::IsFake());
    EXPECT_TRUE(Services::OpenedURLs().empty());
    EXPECT_EQ(Services::VibrationRequests(), 0);
    EXPECT_EQ(Services::QuitRequests(), 0);
}

} // namespace
