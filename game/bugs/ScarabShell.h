#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/physics/RayHit.h"

namespace engine {
class AudioSource;
class FieldReader;
class TrailRenderer;
} // namespace engine

namespace game {

class Entity;
class PoolDeactivateIn;
class ShellTrajectory;

// The scarab's lobbed shell. A unit in its own right while it flies (registered, marked on screen,
// and shot down by the tank's gun), it flies a ballistic arc fixed at launch and bursts on a hit or
// below the ground plane with an explosion and splash damage.
class ScarabShell : public engine::Component {
public:
    using ProcessBehavior = void (ScarabShell::*)();

    void OnCreate() override;
    void OnUpdate() override;

    // The launch, by the scarab that fired it, on a shell just taken from its pool at the muzzle.
    void Init(Entity* client);
    void OnDieEnter();

    // A horizontal offset of up to a tenth of the distance, in a random direction.
    glm::vec3 TargetPosRevision(float distance) const;
    bool HasHitTrigger();

    // ---- States ----
    void Idle();
    void Die();
    void OnDisappearEnter();
    void Disappear();

    // ---- Template values ----
    engine::Ref<Entity> entity;
    engine::Node* t = nullptr;
    // The burst sound.
    engine::Ref<engine::AudioSource> aud;
    // Times the world's gravity.
    float speed = 1.f;
    float checkRayIn = 0.f;
    engine::Ref<PoolDeactivateIn> pool;

    // ---- Own state ----
    engine::Ref<Entity> client;
    glm::vec3 ballisticVel{0.f};
    float gravityPow = 0.f;
    float gravity = 0.f;
    ProcessBehavior processBehavior = nullptr;
    engine::Ref<ShellTrajectory> trajectory;
    glm::vec3 initialPos{0.f};
    glm::vec3 lastPos{0.f};
    engine::RayHit rayHit;
    float dieTime = 0.f;
    float disappearTime = 0.f;
    // Nothing sets it: with checkRayIn 0 the hit test runs every frame.
    float checkRayTime = 0.f;

    static void ReadFields(ScarabShell& c, engine::FieldReader& f);
};

// The preview of a shell's arc: a trail that flies the same arc ahead of the shell, faster, and
// stays where it lands until the shell bursts and destroys it.
class ShellTrajectory : public engine::Component {
public:
    using ProcessBehavior = void (ShellTrajectory::*)();

    void OnCreate() override;
    void OnUpdate() override;

    void Init(Entity* client, glm::vec3 targetPos, float angleUpward, float newGravityPow);
    void OnDestroyEnter();
    bool HasHitTrigger();

    void Idle();
    void Die();

    // ---- Template values ----
    engine::Node* t = nullptr;
    engine::Ref<engine::TrailRenderer> render;
    // How many times stronger its pull is than the shell's.
    int speed = 9;
    float checkRayIn = 0.f;

    // ---- Own state ----
    glm::vec3 ballisticVel{0.f};
    float gravityPow = 0.f;
    float gravity = 0.f;
    glm::vec3 lastPos{0.f};
    engine::RayHit rayHit;
    engine::Ref<Entity> client;
    ProcessBehavior processBehavior = nullptr;
    float checkRayTime = 0.f;

    static void ReadFields(ShellTrajectory& c, engine::FieldReader& f);
};

} // namespace game
