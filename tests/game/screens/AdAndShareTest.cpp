/*
 * Checks what the game asks of the services around it: rewarded videos, screenshots, shared
 * pictures and opened pages. Most of the ad tests install a service that records its calls and
 * then read those records and the log. The screenshot tests give the manager a camera and watch
 * its static texture and flag, while the sharing and page tests read the lists kept by Share and
 * Services. Delayed work advances only as frames are stepped, 60 to the second, so several tests
 * check the exact frame on which it falls due.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/Advertising.h"
#include "engine/platform/Services.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Share.h"
#include "engine/render/Texture.h"
#include "game/player/ThirdPersonCamera.h"
#include "game/screens/ScreenCapture.h"
#include "tests/game/screens/ScreenFixture.h"

using engine::Log;
using engine::Share;
using engine::World;
using game::Manager;

namespace {

class AdTest : public test::ScreenFixture {
protected:
    // Advertising takes ownership of the service. The plain pointer is taken before the move and
    // stays valid only as long as that service is the one in use.
    engine::RecordingAdService* UseReadyService() {
        auto service = std::make_unique<engine::RecordingAdService>();
        engine::RecordingAdService* raw = service.get();
        engine::Advertising::Use(std::move(service));
        return raw;
    }
    // Compares whole lines, so a text that is merely part of a longer line does not count.
    static bool Logged(const std::string& line) {
        for (const std::string& l : Log::Captured(false))
            if (l == line) return true;
        return false;
    }
};

TEST_F(AdTest, EveryThirdRequestAsksForTheVideoSevenSecondsLater) {
    engine::RecordingAdService* ads = UseReadyService();
    Manager* manager = MakeManager(SceneType::Game);
    for (int closing = 1; closing <= 6; ++closing) {
        SCOPED_TRACE(closing);
        manager->RequestAdCountDelayed(7);
        Frames(7 * 60 - 1);
        // Taken after 419 frames, one short of 7 s, so a video asked for too early is already in
        // this count and makes the check below fail.
        const size_t before = ads->shown.size();
        Frames(1);
        const bool asked = closing % 3 == 0;
        EXPECT_EQ(ads->shown.size(), before + (asked ? 1 : 0));
        if (asked) {
            EXPECT_EQ(ads->shown.back(), "rewardedVideo");
        }
    }
    EXPECT_EQ(ads->shown.size(), 2u);
    EXPECT_TRUE(Logged("Requestion ad"));
    EXPECT_TRUE(Logged("Platform is supported and initialized"));
}

TEST_F(AdTest, AVideoNotReadyIsSkippedAndTheNextChanceComesThreeRequestsLater) {
    engine::RecordingAdService* ads = UseReadyService();
    ads->ready = false;
    Manager* manager = MakeManager(SceneType::Game);
    // The three requests are made in the same frame, so their waits end together, but only the
    // third one asks for the video.
    for (int i = 0; i < 3; ++i) manager->RequestAdCountDelayed(7);
    Frames(7 * 60);
    EXPECT_TRUE(ads->shown.empty());
    EXPECT_TRUE(Logged("Ad Not ready"));
    ads->ready = true;
    // The count began again at the third request even though no video was ready. These two bring
    // it to 1 and 2, and only the next one makes a new third.
    manager->RequestAdCountDelayed(7);
    manager->RequestAdCountDelayed(7);
    Frames(7 * 60 + 1);
    EXPECT_TRUE(ads->shown.empty());
    manager->RequestAdCountDelayed(7);
    Frames(7 * 60);
    EXPECT_EQ(ads->shown.size(), 1u);
}

TEST_F(AdTest, TheServiceIsInitialisedOnceWithTheGameIdAndTestModeOff) {
    engine::RecordingAdService* ads = UseReadyService();
    MakeManager(SceneType::Menu);
    // A second manager stands for a change of scene within the same run; the service must not be
    // initialised again for it.
    MakeManager(SceneType::Game);
    ASSERT_EQ(ads->initializations.size(), 1u);
    EXPECT_EQ(ads->initializations[0].gameId, Manager::adGameId);
    EXPECT_EQ(ads->initializations[0].gameId.size(), 7u);
    EXPECT_FALSE(ads->initializations[0].testMode);
}

TEST_F(AdTest, TheDesktopServiceIsNotSupportedSoNothingIsShown) {
    // No recording service is installed here, so the refusal can be seen only in the log.
    Manager* manager = MakeManager(SceneType::Game);
    for (int i = 0; i < 3; ++i) manager->RequestAdCountDelayed(7);
    Frames(7 * 60);
    EXPECT_TRUE(Logged("Requestion ad"));
    EXPECT_TRUE(Logged("Platform is not supported and initialized"));
    EXPECT_TRUE(Logged("Ad Not ready"));
}

TEST_F(AdTest, ARequestWhoseSceneIsReplacedBeforeTheWaitEndsShowsNothing) {
    engine::RecordingAdService* ads = UseReadyService();
    Manager* manager = MakeManager(SceneType::Game);
    for (int i = 0; i < 3; ++i) manager->RequestAdCountDelayed(7);
    // The count goes back to 0 when the third request is made and not when its wait ends, so a
    // video is already pending when the manager is destroyed.
    EXPECT_EQ(Manager::adRequestedCount, 0);
    World::Destroy(&manager->GetObject());
    // One second longer than the wait, so a request that had outlived its manager would have shown
    // its video by now.
    Frames(8 * 60);
    EXPECT_TRUE(ads->shown.empty());
}

class ScreenshotTest : public test::ScreenFixture {
protected:
    // A game manager and a player camera for the screenshots to render.
    Manager* WithCamera() {
        Manager* manager = MakeManager(SceneType::Game);
        engine::Object* o = World::CreateObject("Camera");
        camera = o->AddComponent<engine::Camera>();
        game::ThirdPersonCamera::mainCamRef = camera;
        return manager;
    }
    engine::Camera* camera = nullptr;
};

TEST_F(ScreenshotTest, TheFirstShotOfARunAlwaysLeadsToAScreenshotHalfASecondLaterThenAboutOneInFour) {
    Manager* manager = WithCamera();
    manager->TakeScreenshotRandom(false);
    // 29 frames are just under half a second; the thirtieth completes it.
    Frames(29);
    EXPECT_FALSE(Manager::hasScreenshot);
    Frames(1);
    EXPECT_TRUE(Manager::hasScreenshot);
    ASSERT_TRUE(Manager::screenshotRT);
    EXPECT_EQ(Manager::screenshotRT->Width(), 1280);
    EXPECT_EQ(Manager::screenshotRT->Height(), 720);
    EXPECT_FALSE(camera->targetTexture) << "the camera draws to the screen again";

    // Later shots draw 0 to 99 and take one at 76 or more.
    int taken = 0;
    for (int i = 0; i < 100; ++i) {
        // Emptied in each round, so that a texture found afterwards was made by this round's shot
        // and not left over from an earlier one.
        Manager::screenshotRT.reset();
        manager->TakeScreenshotRandom(false);
        Frames(31);
        if (Manager::screenshotRT) ++taken;
    }
    // 24 of the 100 possible draws, 76 to 99, take a shot, so about 24 are expected. The bounds
    // lie more than three standard deviations away on either side, which leaves room for chance.
    EXPECT_GT(taken, 10);
    EXPECT_LT(taken, 40);

    Manager::screenshotRT.reset();
    // A source that gives nothing but 0 takes luck out of the last step, so the outcome no longer
    // varies from run to run.
    engine::Random::SetSource([] { return 0u; });
    manager->TakeScreenshotRandom(true);
    Frames(31);
    EXPECT_TRUE(Manager::screenshotRT) << "a forced one is always taken";
}

TEST_F(ScreenshotTest, AKeptScreenshotIsReusedAndTheResultScreenReleasesIt) {
    Manager* manager = WithCamera();
    manager->TakeScreenshot();
    Frames(1);
    ASSERT_TRUE(Manager::screenshotRT);
    // Holding a reference keeps the first texture alive. Otherwise a new one could be given the
    // same address and the comparison below would prove nothing.
    const std::shared_ptr<engine::RenderTexture> first = Manager::screenshotRT;
    manager->TakeScreenshot();
    Frames(1);
    EXPECT_EQ(Manager::screenshotRT, first) << "the same texture, drawn over";

    std::shared_ptr<engine::Texture> picture = game::ScreenCapture::GetFinalScreenshot(Manager::screenshotRT);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 1280);
    // The pointer is passed by reference and comes back empty, which is what the next check reads.
    // The flag stays set, so hasScreenshot cannot tell whether a texture is there now.
    game::ScreenCapture::ReleaseRT(Manager::screenshotRT);
    EXPECT_FALSE(Manager::screenshotRT);
    EXPECT_TRUE(Manager::hasScreenshot) << "never cleared in the run";
    std::shared_ptr<engine::Texture> icon = game::ScreenCapture::GetFinalScreenshot(Manager::screenshotRT);
    ASSERT_TRUE(icon) << "the shipped icon stands in";
    // With neither a texture nor a loadable icon the result is an empty pointer, which callers
    // have to expect.
    game::ScreenCapture::iconPath = "no such icon";
    EXPECT_FALSE(game::ScreenCapture::GetFinalScreenshot(Manager::screenshotRT));
}

TEST_F(ScreenshotTest, SharingWritesAPngNamedByDateIntoThePicturesFolderAndOpensItAsAFileAddress) {
    // Sends the files into the test's temporary folder, so nothing is written to the user's own
    // pictures.
    Share::SetDirectoryForTests(tempDir / "Pictures");
    MakeManager(SceneType::Menu);
    ASSERT_TRUE(Share::Image()) << "before any screenshot the menu shares the icon";
    Manager::OpenShareNative();
    Manager::OpenShareNative();
    ASSERT_EQ(Share::Shared().size(), 2u);
    const std::filesystem::path file = Share::Shared()[0].file;
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(file.parent_path(), tempDir / "Pictures");
    EXPECT_EQ(file.extension(), ".png");
    // A search from position 0 that returns 0 means the name starts with this text; the 20 is the
    // beginning of the year.
    EXPECT_EQ(file.filename().string().rfind("Ironhull 20", 0), 0u) << file;
    EXPECT_NE(Share::Shared()[1].file, file) << "a second share in the same second gets its own name";
    EXPECT_FALSE(Share::Shared()[0].text.empty()) << "the share service's text";

    // Slashes stay as they are, while spaces and the signs ; $ ( ) become percent codes: a space
    // turns into %20 and a semicolon into %3B.
    EXPECT_EQ(Share::FileUrl("/home/a b/Ironhull 1.png"), "file:///home/a%20b/Ironhull%201.png");
    EXPECT_EQ(Share::FileUrl("/tmp/x;rm -rf $(y)"), "file:///tmp/x%3Brm%20-rf%20%24%28y%29");

    // Without a picture the share is still recorded, with its file left empty.
    Manager::SetShareTexture(nullptr);
    Manager::OpenShareNative();
    ASSERT_EQ(Share::Shared().size(), 3u);
    EXPECT_TRUE(Share::Shared()[2].file.empty()) << "no picture, nothing written, no error";
}

TEST_F(ScreenshotTest, TheLinksOpenTheirPagesThroughThePlatformsUrlCall) {
    Manager::OpenURL(Manager::AppMainPageAddress());
    Manager::OpenURL(Manager::SocialPageAddress);
    Manager::OpenURL(Manager::VideoPageAddress);
    // This address is not a web page and must be dropped: the list compared below holds only the
    // three pages before it, in the order they were opened.
    Manager::OpenURL("file:///etc/passwd; echo");
    const std::vector<std::string> expected = {Manager::AppMainPageAddress(), Manager::SocialPageAddress,
                                               Manager::VideoPageAddress};
    EXPECT_EQ(engine::Services::OpenedURLs(), expected);
}

} // namespace
