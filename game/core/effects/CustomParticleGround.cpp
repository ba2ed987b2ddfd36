/*
 * Gives a ground effect a random size and lifetime at each activation, then blends its tint from
 * colour to colour until that lifetime is over. OnActivate draws the values and works out the
 * length of one colour step; OnUpdate measures both the life and the current step against the
 * clock. At the end the object is handed to its pool or destroyed, as deactivate says.
 */
#include "game/core/effects/CustomParticleGround.h"

#include "engine/core/Clock.h"
#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/pools/PoolDeactivateIn.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CustomParticleGround, [](CustomParticleGround& c, FieldReader& f) {
    f("t", c.t)("render", c.render)("go", c.go)("minSize", c.minSize)("maxSize", c.maxSize);
    f("minEnergy", c.minEnergy)("maxEnergy", c.maxEnergy);
    f.Color("color", c.color);
    f("randomRotation", c.randomRotation)("deactivate", c.deactivate)("pool", c.pool);
    // Equal bounds are allowed and give a fixed size or lifetime.
    if (!f.Failed() && (c.minSize > c.maxSize || c.minEnergy > c.maxEnergy))
        f.Fail("minSize, maxSize, minEnergy, maxEnergy: a lower bound is above its upper one");
});

namespace {

float Now() {
    return static_cast<float>(engine::Clock::Time());
}

} // namespace

void CustomParticleGround::OnActivate() {
    engine::Node* node = t ? t.Get() : &GetNode();
    colorIndex = 0;
    startTime = segmentTime = Now();
    curSize = engine::Random::Float(minSize, maxSize);
    curEnergy = engine::Random::Float(minEnergy, maxEnergy);
    node->SetLocalScale(glm::vec3(1.f) * curSize);
    // Kept for the updates; without a renderer the piece still lives and ends, only untinted.
    if (engine::MeshRenderer* r = render.Get()) material = r->GetMaterial();
    // With fewer than two colours there is no step to take: the tint stays as it is set below.
    timeSegment = color.size() >= 2 ? curEnergy / static_cast<float>(color.size() - 1) : 0.f;
    if (randomRotation)
        node->RotateAround(node->Position(), glm::vec3(0.f, 1.f, 0.f),
                           static_cast<float>(engine::Random::Int(0, 360)));
    if (!color.empty() && material) material->SetColor("_TintColor", color[0]);
}

int CustomParticleGround::NextIndex() const {
    // With three colours this gives 1, 2 and 2 for the indices 0, 1 and 2, so the last one blends
    // into itself.
    return colorIndex + 1 < static_cast<int>(color.size()) ? colorIndex + 1 : colorIndex;
}

void CustomParticleGround::OnUpdate() {
    const float now = Now();
    // This does not return, so the tint below is still updated in the same call.
    if (now - startTime > curEnergy) {
        if (deactivate) {
            if (PoolDeactivateIn* back = pool.Get()) back->Deactivate();
        } else {
            engine::World::Destroy(go ? go.Get() : &GetObject());
        }
    }
    if (color.size() < 2) return;
    // Three colours over 6 s make two steps of 3 s. A late frame moves on by one colour only, and
    // the new step counts from that frame.
    if (now - segmentTime > timeSegment) {
        segmentTime = now;
        ++colorIndex;
    }
    // The index can run past the last colour, and then the tint is left as it was.
    if (colorIndex < static_cast<int>(color.size()) && material) {
        const float blend =
            timeSegment > 0.f ? engine::math::Clamp01((now - segmentTime) / timeSegment) : 1.f;
        material->SetColor("_TintColor", engine::math::Lerp(color[static_cast<size_t>(colorIndex)],
                                                            color[static_cast<size_t>(NextIndex())], blend));
    }
}

} // namespace game
