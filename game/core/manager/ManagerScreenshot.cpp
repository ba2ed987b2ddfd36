#include "game/core/manager/Manager.h"

#include "engine/core/Random.h"
#include "engine/core/Statics.h"
#include "engine/platform/Services.h"
#include "engine/render/Share.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "game/core/util/Drawn.h"
#include "game/player/ThirdPersonCamera.h"
#include "game/screens/ScreenCapture.h"

namespace game {

namespace {

const bool kStaticsRegistered = (engine::Statics::OnReset([] {
                                     Manager::screenshotRT.reset();
                                     Manager::hasScreenshot = false;
                                 }),
                                 true);

} // namespace

void Manager::TakeScreenshotRandom(bool forced) {
    (void)kStaticsRegistered;
    // The draw is made whenever a screenshot exists, forced or not, so that it keeps the random
    // sequence the same either way.
    const bool lucky = hasScreenshot && engine::Random::Int(0, 100) >= 76;
    if (!hasScreenshot || lucky || forced)
        if (Manager* manager = m.Get()) manager->TakeScreenshotDelayed();
}

void Manager::TakeScreenshotDelayed() {
    StartRoutine(ScreenshotIn(0.5f));
}

void Manager::TakeScreenshot() {
    StartRoutine(GetScreenshot());
}

engine::Routine Manager::ScreenshotIn(float delay) {
    co_await engine::Seconds(delay);
    co_await GetScreenshot();
}

engine::Routine Manager::GetScreenshot() {
    co_await engine::EndOfFrame();
    // The picture only shows (on the result screen, and shared): while the frames are not drawn the
    // texture is made but the scene is not drawn into it.
    ScreenCapture::SetRenderTexture(screenshotRT, IsDrawn() ? ThirdPersonCamera::mainCamRef.Get() : nullptr, 1);
    hasScreenshot = true;
    co_await engine::NextFrame();
}

void Manager::SetShareTexture(std::shared_ptr<engine::Texture> tex) {
    engine::Share::SetImage(std::move(tex));
}

std::shared_ptr<engine::Texture> Manager::TextureToSprite(std::shared_ptr<engine::Texture> tex) {
    // A UI image shows a texture whole, centred, which is all a sprite over the whole texture is here.
    return tex;
}

void Manager::OpenShareNative() {
    if (engine::Object* service = GetShareService())
        if (engine::ShareService* share = service->GetComponent<engine::ShareService>()) share->OpenShare();
}

void Manager::OpenURL(const std::string& url) {
    engine::Services::OpenURL(url);
}

std::string Manager::AppMainPageAddress() {
    return "https://store.example.com/ironhull";
}

} // namespace game
