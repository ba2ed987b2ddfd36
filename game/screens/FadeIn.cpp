/*
 * Covers the whole screen with a texture whose alpha rises to opaque, holds, then falls away. Init
 * starts Process, which changes alpha, and OnGui draws the result. The cover holds until setout is
 * true, which OnNewSceneLoaded can set, and Init keeps the object alive through the scene load in
 * between.
 */
#include "game/screens/FadeIn.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/render/Texture.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/ui/Gui.h"
#include "game/core/manager/Manager.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(FadeIn, [](FadeIn& c, FieldReader& f) {
    f("go", c.go);
    std::string texturePath;
    f("texture", texturePath);
    if (!texturePath.empty()) c.texture = engine::Texture::Load(texturePath);
});

namespace {
float RealNow() {
    return static_cast<float>(engine::Clock::RealTimeSinceStartup());
}
} // namespace

void FadeIn::OnCreate() {
    if (!go) go = &GetObject();
    engine::World::SubscribeAfterLoad(this, [this] { OnNewSceneLoaded(); });
}

void FadeIn::Init(float seconds, bool isInstantCover) {
    if (engine::Object* o = go.Get()) engine::World::Keep(o);
    Manager::fadeIn = this;
    second = seconds;
    instantCover = isInstantCover;
    timeLastFrame = RealNow();
    StartRoutine(Process());
}

void FadeIn::SetOpaque() {
    alpha = 1.f;
    hasCovered = true;
}

// At any time scale other than 1 the real time measured in OnUpdate is used, so the fade goes on
// while the game is paused or slowed.
float FadeIn::DeltaTime() const {
    return engine::Clock::TimeScale() == 1.f ? engine::Clock::DeltaTime() : deltaTime;
}

void FadeIn::Destroy() {
    if (engine::Object* o = go.Get()) engine::World::Destroy(o);
}

void FadeIn::OnUpdate() {
    const float now = RealNow();
    deltaTime = now - timeLastFrame;
    timeLastFrame = now;
}

engine::Routine FadeIn::Process() {
    if (instantCover) alpha = 1.f;
    while (alpha < 1.f) {
        // With second at 2 and a frame of 0.02 s each step is 0.01, about 100 frames to full
        // cover.
        alpha += DeltaTime() / second;
        co_await engine::NextFrame();
    }
    alpha = 1.f;
    hasCovered = true;

    while (!setout)
        co_await engine::NextFrame();

    // Restarts the real-time measurement, leaving deltaTime close to zero so that a fade using it
    // does not open with a jump.
    timeLastFrame = RealNow();
    deltaTime = RealNow() - timeLastFrame;
    timeLastFrame = RealNow();
    while (alpha > 0.f) {
        alpha -= DeltaTime() / second;
        co_await engine::NextFrame();
    }
    if (!setoutButDontDestroyUntilNewSceneLoaded) Destroy();
}

void FadeIn::OnGui() {
    if (hide && !setout) return;
    engine::Gui::SetDepth(0);
    // The last step can overshoot, say from 0.995 to 1.005, so alpha is clamped.
    engine::Gui::SetColor({0.5f, 0.5f, 0.5f, std::clamp(alpha, 0.f, 1.f)});
    const std::shared_ptr<engine::Texture>& picture = texture ? texture : engine::Texture::White();
    engine::Gui::DrawTexture(
        {0.f, 0.f, static_cast<float>(engine::Screen::Width()), static_cast<float>(engine::Screen::Height())},
        picture);
    // Puts the tint back to white for whatever is drawn next.
    engine::Gui::SetColor(glm::vec4(1.f));
}

void FadeIn::OnNewSceneLoaded() {
    if (setOpaqueOnNewSceneLoad) SetOpaque();
    if (destroyOnNewSceneLoad) Destroy();
    if (fadeoutOnNewSceneLoad) setout = true;
}

} // namespace game
