#include "game/core/manager/Manager.h"

#include "engine/core/Statics.h"
#include "engine/platform/Services.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"

namespace game {

namespace {

const bool kStaticsRegistered = (engine::Statics::OnReset([] { Manager::screenshotRT.reset(); }), true);

} // namespace

void Manager::SetShareTexture(std::shared_ptr<engine::Texture>) {
    (void)kStaticsRegistered;
    // not built yet
}

void Manager::TakeScreenshotRandom(bool) {
    // not built yet
}

std::shared_ptr<engine::Texture> Manager::TextureToSprite(std::shared_ptr<engine::Texture> tex) {
    // A UI image shows a texture whole, centred, which is all a sprite over the whole texture is here.
    return tex;
}

void Manager::OpenShareNative() {
    // not built yet
}

void Manager::OpenURL(const std::string& url) {
    engine::Services::OpenURL(url);
}

std::string Manager::AppMainPageAddress() {
    return "https://store.example.com/ironhull";
}

} // namespace game
