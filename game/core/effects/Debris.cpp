/*
 * Moves a thrown piece by hand, without the physics engine. OnCreate stores the scale set in the
 * template, Init must be called for each throw to draw its speeds, bearing, size and spin, and
 * OnUpdate moves it until its time is up.
 */
#include "game/core/effects/Debris.h"

#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Random.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"
#include "game/core/pools/PoolDeactivateIn.h"
#include "game/core/util/DataRange.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(Debris, [](Debris& c, FieldReader& f) {
    f("t", c.t)("ps", c.ps)("pool", c.pool);
    DataRange::Read(f, "gravitySet", c.gravitySet);
    DataRange::Read(f, "speedSet", c.speedSet);
});

void Debris::OnCreate() {
    if (!t) t = &GetNode();
    // Taken before any Init shrinks the node, so repeated throws do not make the piece ever
    // smaller.
    templateScale = t->LocalScale();
}

void Debris::Init() {
    engine::Node* node = t.Get();
    if (!node) return;
    if (engine::ParticleSystem* smoke = ps.Get(); smoke && !smoke->IsPlaying()) smoke->Play();
    startTime = static_cast<float>(engine::Clock::Time());
    initialY = node->Position().y;
    // Despite its name this is the current upward speed, drawn as 20 to 29 by default; kGravity
    // wears it down.
    gravity = static_cast<float>(engine::Random::Int(gravitySet[0], gravitySet[1]));
    speed = static_cast<float>(engine::Random::Int(speedSet[0], speedSet[1]));
    direction = Manager::GetVectorRotatedAlongY(glm::vec3(0.f, 0.f, 1.f),
                                                static_cast<float>(engine::Random::Int(0, 360)));
    const float a = engine::Random::Float(0.1f, 0.35f);
    const float b = engine::Random::Float(0.1f, 0.35f);
    const float c = engine::Random::Float(0.1f, 0.35f);
    node->SetLocalScale(templateScale * glm::vec3(a, b, c));
    const float x = static_cast<float>(engine::Random::Int(0, 10));
    const float y = static_cast<float>(engine::Random::Int(0, 10));
    const float z = static_cast<float>(engine::Random::Int(0, 10));
    spin = {x, y, z};
}

void Debris::OnUpdate() {
    engine::Node* node = t.Get();
    if (!node) return;
    const float dt = engine::Clock::DeltaTime();
    // Starting at 24, the upward speed reaches zero after 24 / 8 = 3 s, about 36 units up, and the
    // piece is back at its starting height after about 6 s.
    node->SetPosition(node->Position() + direction * speed * dt + glm::vec3(0.f, 1.f, 0.f) * gravity * dt);
    node->Rotate(spin * dt);
    gravity -= kGravity * dt;
    if (engine::ParticleSystem* smoke = ps.Get();
        smoke && smoke->IsPlaying() && node->Position().y < initialY)
        smoke->Stop();
    // Without a pool component the piece keeps falling.
    if (static_cast<float>(engine::Clock::Time()) - startTime > kLifeTime)
        if (PoolDeactivateIn* back = pool.Get()) back->Deactivate();
}

} // namespace game
