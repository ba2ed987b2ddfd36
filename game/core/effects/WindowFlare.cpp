/*
 * Pulls the image's colour towards white with a random alpha every update, scaling the step by
 * real time elapsed since the previous update.
 */
#include "game/core/effects/WindowFlare.h"

#include "engine/core/Clock.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/ui/Image.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(WindowFlare, [](WindowFlare& c, FieldReader& f) { f("image", c.image); });

void WindowFlare::OnUpdate() {
    const auto now = static_cast<float>(engine::Clock::RealTimeSinceStartup());
    deltaTime = now - timeLastFrame;
    if (engine::Image* flare = image.Get()) {
        const glm::vec4 toward(1.f, 1.f, 1.f, engine::Random::Float(0.65f, 1.1f));
        // At 1/60 s the blend is 0.25; the clamp stops a long gap from overshooting.
        flare->SetColor(engine::math::Lerp(flare->Color(), toward, engine::math::Clamp01(15.f * deltaTime)));
    }
    timeLastFrame = now;
}

} // namespace game
