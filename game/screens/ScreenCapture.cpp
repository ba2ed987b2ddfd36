/*
 * Draws a camera into a render texture the caller keeps, and turns that into a picture on request,
 * with the icon as fallback. SetRenderTexture comes before GetFinalScreenshot; after ReleaseRT the
 * reference is empty and the icon is used again.
 */
#include "game/screens/ScreenCapture.h"

#include "engine/core/Statics.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"

namespace game {

namespace {
const bool kStaticsRegistered = (engine::Statics::OnReset([] { ScreenCapture::iconPath = "icon"; }), true);
} // namespace

void ScreenCapture::SetRenderTexture(std::shared_ptr<engine::RenderTexture>& rt, engine::Camera* cam,
                                     int sizeDeduction) {
    if (!rt) {
        // A divisor of zero or less counts as 1. A 1920 by 1080 screen with 4 gives 480 by 270; an
        // existing texture keeps its size whatever is passed.
        const int d = sizeDeduction > 0 ? sizeDeduction : 1;
        rt = engine::RenderTexture::Create(engine::Screen::Width() / d, engine::Screen::Height() / d, 16);
    }
    if (!cam) return;
    // The camera's own target is put back afterwards, so its later renders go where they went
    // before.
    std::shared_ptr<engine::RenderTexture> previous = cam->targetTexture;
    cam->targetTexture = rt;
    cam->Render();
    cam->targetTexture = std::move(previous);
}

std::shared_ptr<engine::Texture> ScreenCapture::GetDefaultTex() {
    (void)kStaticsRegistered;
    return engine::Texture::Load(iconPath, true);
}

std::shared_ptr<engine::Texture> ScreenCapture::GetRTPixels(engine::RenderTexture& rt) {
    return rt.ReadPixels();
}

std::shared_ptr<engine::Texture>
ScreenCapture::GetFinalScreenshot(const std::shared_ptr<engine::RenderTexture>& rt) {
    if (rt) return GetRTPixels(*rt);
    return GetDefaultTex();
}

void ScreenCapture::ReleaseRT(std::shared_ptr<engine::RenderTexture>& rt) {
    if (rt) rt->Release();
    rt.reset();
}

} // namespace game
