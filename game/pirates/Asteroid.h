#pragma once

#include <array>
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/core/BlockRecycler.h"
#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/physics/RayHit.h"
#include "engine/resources/TemplateRef.h"

namespace game {

class Entity;
class PoolDeactivateIn;

// A rock that falls from high above at the tank in a straight line and bursts on impact, or when it
// is shot down, into flying pieces, hurting everything around the burst that is not on its side and
// shaking the camera. Each object picks one of its rock models once, when it is made; every fall
// gives it a new size, aim and path.
class Asteroid : public engine::Component {
public:
    using ProcessBehavior = void (Asteroid::*)();

    void OnCreate() override;
    void OnActivate() override;
    void OnUpdate() override;

    void Init();
    void SetWhole();
    void SetPart();
    void GetOriginal();
    void SetOriginal();
    void SetSize();
    bool HasHitTrigger();
    // Not used by the rock itself; scene data may bind them.
    glm::vec3 TargetPosRevision(float magnitude) const;
    void OnSetGroundEnter();
    void SetGround();

    void OnIdleEnter();
    void Idle();
    void OnDieEnter();
    void Die();
    void OnDisappearEnter();
    void Disappear();

    // ---- Fields, in declared order ----
    // Units per second.
    glm::vec3 ballisticVel{0.f};
    ProcessBehavior processBehavior = nullptr;
    engine::RayHit rayHit;
    engine::Ref<Entity> entity;
    engine::Node* t = nullptr;
    // The burst.
    engine::Ref<engine::AudioSource> aud;
    // Intact rocks and their broken counterparts, in the same order.
    // Read from data into recycled memory: a rock made in mid-wave costs no heap call for them.
    engine::ListVector<engine::TemplateRef> wholeRand;
    engine::ListVector<engine::TemplateRef> partRand;
    int randIndex = 0;
    // Degrees.
    glm::vec3 randRot{0.f};
    // Size factor, the upper bound excluded.
    std::array<int, 2> sizeRand{1, 2};
    float customSize = 1.f;
    glm::vec3 originalScale{1.f};
    float originalSize = 0.f;
    // Seconds of game time before the impact ray is first cast.
    float checkRayIn = 0.f;
    float checkRayTime = 0.f;
    float dieTime = 0.f;
    engine::Ref<PoolDeactivateIn> pool;
};

} // namespace game
