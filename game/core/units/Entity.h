#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RayHit.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/units/EntityClass.h"
#include "game/core/units/Faction.h"
#include "game/core/util/Drawn.h"

namespace engine {
class AudioClip;
class ClipPlayer;
} // namespace engine

namespace game {

class PivotPose;
class TIEntity;
class Weakspot;

// The component every combat unit carries on its root: the tank, creatures, pirate machines,
// asteroids and the artillery shell. It holds who the unit is, its hit points, its template
// statistics, its target and range state and its radar blip, and calls the three hooks through
// which the unit's own behaviour component reacts to a hit, to death and to climbing out of a hole.
// It has no per-frame step; the unit's behaviour component drives it.
//
// Split by concern: Entity.cpp (identity, damage, death, registration, presentation),
// EntityMovement.cpp (range sensing, movement, turning, ground following), EntityWeakspot.cpp (weak
// spots), EntityParts.cpp (burst parts).
class Entity : public engine::Component {
public:
    // Hooks, installed by the unit's behaviour component. Missing ones are skipped.
    using DamagedEffect =
        std::function<void(glm::vec3 point, glm::vec3 normal, glm::vec3 origin, bool isHeavyDamage)>;
    using OnDieEnter = std::function<void()>;
    using OnCrawlEnter =
        std::function<void(glm::vec3 center, const engine::RayHit& rayHit, glm::vec3 spawnPoint)>;

    void OnCreate() override;

    // ---- Identity, hit points, damage and death ----
    void Init();
    // Once per spawn from a pool. False when the registry refused the unit: its object is gone then,
    // and the caller's set-up must stop.
    bool OnPoolInit();
    // False when refused; the object is destroyed then.
    bool AddEntity();
    void SetIndicate();
    // The blip only shows on the radar and nothing reads where it stands: it is moved only while the
    // frames are drawn. Inline, as every unit asks every frame.
    void UpdateIndicate() {
        if (IsDrawn()) MoveIndicate();
    }
    // `dealer` is not used.
    void Damaged(Entity* dealer, float damage, glm::vec3 point, glm::vec3 normal, glm::vec3 origin,
                 bool isHeavyDamage);
    // Full damage to every enemy of this unit whose centre is within `radius` of `point`, then the
    // primary target's weak spots. `target` may be gone by the time the shot lands.
    void SplashDamage(Entity* target, float damage, int radius, glm::vec3 point, bool isHeavyDamage,
                      Entity* ignore);
    void OnDieInit();
    bool IsTargetAlive() const;

    // ---- Presentation ----
    void SetCollider(bool flag);
    void SetRender(bool flag);
    void SetRenderExp(bool flag);
    bool IsColliderSame(const engine::Collider* collider) const;
    void Play(engine::AudioClip* clip);
    void Play(engine::AudioSource* emitter, engine::AudioClip* clip);
    // Sets the clip's speed, then plays it.
    void PlayAnim(engine::ClipPlayer* player, std::string_view clip, float speed);

    // ---- Range sensing ----
    // Remembers the target and whether it is in range now.
    void SetTarget(Entity* newTarget);
    // Measures the squared distance to the target's near surface into `distanceToTarget` (kept as it
    // was without a target) and compares it with the range.
    bool DistanceToSeeTargetInRange();
    // The point of the target's near surface at this unit's centre height.
    glm::vec3 TargetPosSizeRevised(const Entity& other) const;
    // Re-measures once a second, or every frame while an unarmed unit is within 150 units; `forced`
    // re-measures now.
    void CheckDistance(bool forced);
    // The distance bands of the machines that keep their distance; tighter against an armed target.
    bool IsTargetTooClose() const;
    bool IsTargetTooCloseForShell() const;
    bool IsInSafeZone() const;

    // ---- Movement ----
    // Records this frame's step of the pivot; its flat direction is worked out when asked for. Only the
    // units whose direction is asked for (a walker's legs) record their steps, frame by frame.
    void SetMoveDirection();
    // The flat direction of the last recorded step, zero for none.
    glm::vec3 MoveDirection() const;
    bool IsMoving() const;
    // Straight at the target's pivot, height included; false without a target.
    bool MoveTo(Entity* other);
    // Towards the point on the flat; the height is left to the ground following.
    bool MoveTo(glm::vec3 position);
    // The same steps taken on a pose of the pivot that is written once for several of them.
    bool MoveTo(PivotPose& pose, Entity* other);
    bool MoveTo(PivotPose& pose, glm::vec3 position);
    void MoveForward();
    void MoveForward(PivotPose& pose);
    // Pushes the velocity along `direction`, caps it at the unit's speed, moves, and lets friction
    // (`mass`) take its share of the velocity and of the vehicle's push.
    void MoveToMass(glm::vec3 direction, float push, float mass);
    void MoveToMass(PivotPose& pose, glm::vec3 direction, float push, float mass);
    // A vehicle rolling on its momentum.
    void Accel();
    // Full speed while still pushing straight ahead, half otherwise.
    float AccelSpeed() const;
    bool IsAccelerated() const;
    bool IsVelocityPowerNone() const;

    // ---- Turning ----
    // At once, about the vertical only.
    void LookAt(Entity* other);
    void LookAt(glm::vec3 position);
    void LookAt(PivotPose& pose, Entity* other);
    void LookAt(PivotPose& pose, glm::vec3 position);
    // Turns `node` about the vertical at `degreesPerSecond`, closing the last 10 degrees in
    // proportion.
    // LookAt then MoveTo, for one frame's turn and step towards the same target or point: what both
    // would measure is measured once.
    void LookAndMoveTo(PivotPose& pose, Entity* other);
    void LookAndMoveTo(PivotPose& pose, glm::vec3 position);
    void LookAtGradually(engine::Node* node, glm::vec3 position, float degreesPerSecond);
    void LookAtGradually(PivotPose& pose, glm::vec3 position, float degreesPerSecond);
    // Turns `node`'s forward towards the point, pitch included, by at most `radiansPerSecond`.
    void RotateTowardsComplete(engine::Node* node, glm::vec3 position, float radiansPerSecond);

    // ---- Ground following ----
    // Tilts the unit onto the ground found by the last probe, gradually when `smoothAlign`.
    void AlignOnGround();
    void AlignOnGround(PivotPose& pose);
    void AlignOnGroundInstant();
    // Probes the ground under the centre and stands the pivot on it; over a hole it keeps the last
    // height it found.
    void RaycastGround();
    // The same probe for a pivot whose steps of this frame wait in `pose`, from where its centre will
    // be once they are written: the height goes into the pose, and the pivot is written once a frame.
    void RaycastGround(PivotPose& pose);
    // The burrow rim's normal, or straight up.
    glm::vec3 CrawlUpDirection() const;
    // One of the unit's colliders is within `reach` of the target's pivot.
    bool IsTargetNearColliders(Entity* other, int reach) const;
    // The launch velocity that lobs a shell from the pivot at `angle` degrees of elevation onto the
    // target point; exact for a target at the same height.
    glm::vec3 BallisticVel(glm::vec3 targetPos, float angle, float gravity) const;

    // ---- Burst parts ----
    void SetParts();
    void InitParts();
    void UpdateParts();

    // ---- Weak spots ----
    bool HasWeakSpotAlive() const;
    // Any of them, dead or alive; null when there is none.
    Weakspot* GetRandomWeakspot() const;
    void SetWeakspotInvincible(bool flag);
    void DamageWeakspots(glm::vec3 point, float damage, float radius);
    void OnWeakspotDamagedEnter(Weakspot* weakspot);

    // The node that walks and turns: `t`, or the entity's own while there is none.
    engine::Node& Pivot() const { return t ? *t : GetNode(); }
    // The aim and hit point: `center`, or the root while the template names none.
    glm::vec3 CenterPosition() const {
        if (const engine::Node* c = center.Get()) return c->Position();
        return t ? t->Position() : GetNode().Position();
    }

    // ---- Fields, in declared order ----
    // Full hit points; 0 in the template means "the integer part of curHp".
    int maxHp = 0;
    // Last ground probe under the centre.
    engine::RayHit rayInfo;
    // Ground hit at the burrow rim, handed over by the burrow spawner.
    engine::RayHit rayHit;
    bool isAlive = false;
    // Set by OnPoolInit, cleared by OnDieInit: the activation set-up runs once per spawn.
    bool hasInitPool = false;
    float startTime_a = 0.f;
    engine::Ref<Entity> target;
    engine::Ref<Entity> lastTarget;
    // Squared distance from the pivot to the target's near surface.
    float distanceToTarget = 0.f;
    bool isTargetInRange = false;
    bool isBackward = false;
    bool hasAttacked = false;
    DamagedEffect damagedEffect;
    OnDieEnter onDieEnter;
    OnCrawlEnter onCrawlEnter;
    bool isClearToShoot = false;
    float damagedTime = 0.f;
    // The radar blip, set exactly while the unit is registered.
    engine::Ref<engine::Node> indicate;
    engine::Ref<TIEntity> indicator;
    // The unit's own root node: it lives exactly as long as this component.
    engine::Node* t = nullptr;
    engine::Ref<engine::AudioSource> aud;
    Faction faction = Faction::Military;
    EntityClass entityClass = EntityClass::User;
    bool isNeutral = false;
    // Always true after Init for a unit with weak spots: such a unit never dies through its body.
    bool isInvincible = false;
    bool canShoot = false;
    bool smoothAlign = false;
    // Standing on the ground and targetable; creatures clear it while they climb out.
    bool isGrounded = false;
    // Never below 0.
    float curHp = 0.f;
    float damage = 0.f;
    float range = 0.f;
    float speed = 0.f;
    engine::Ref<engine::Node> center;
    float size = 0.f;
    int alignSpeed = 0;
    bool showInfoAlways = false;
    engine::ListVector<engine::Ref<engine::Collider>> colliders;
    engine::ListVector<engine::Ref<engine::MeshRenderer>> render;
    engine::ListVector<engine::Ref<engine::MeshRenderer>> renderExp;
    engine::ListVector<engine::Ref<Weakspot>> weakSpot;
    engine::Ref<engine::Node> inidicateChild;
    glm::vec3 lastPos{0.f};
    // The pivot's last recorded step, as it was taken: most units never ask which way they moved.
    glm::vec3 lastStep{0.f};
    // The heading the player's tank is asked to take (the view's keys or stick).
    glm::vec3 movingDirection{0.f};
    glm::vec3 velocity{0.f};
    glm::vec3 vehicleForward{0.f};
    // Percent of damage taken away.
    float defence = 0.f;
    float lastY = 0.f;
    float checkDistTime = 0.f;
    engine::Ref<engine::Node> partParent;
    engine::ListVector<engine::Ref<engine::Node>> parts;
    engine::ListVector<glm::vec3> partInitialPos;
    engine::ListVector<glm::quat> partInitialRot;
    engine::ListVector<glm::vec3> partDirection;
    engine::ListVector<float> partMagnitude;
    engine::ListVector<int> partSpeed;
    // Shared by every part, lowered once per part each frame.
    float partGravity = 0.f;

private:
    // Takes back what OnPoolInit handed out before the registry refused the unit.
    void ReturnPresentation();
    void MoveIndicate();
};

} // namespace game
