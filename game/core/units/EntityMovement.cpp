/*
 * Measures how far a unit's target is, moves and turns its pivot, and keeps it standing on the
 * ground. Range checks store a squared distance that the closeness tests read later, so their
 * answers are as old as the last measurement. Steps that take a PivotPose change only that pose
 * until Write, and the overloads without one wrap a single step in its own pose, so a caller
 * chaining several steps shares one pose and writes at the end. Ground alignment uses the hit
 * stored by the previous ground probe, so the probe feeds the next alignment.
 */
#include "game/core/units/Entity.h"

#include <cassert>
#include <cmath>
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "game/core/util/DebugLog.h"
#include "game/core/manager/Manager.h"
#include "game/core/units/PivotPose.h"

namespace game {

namespace {

const glm::vec3 kUp(0.f, 1.f, 0.f);

// Below this squared distance an unarmed unit re-measures every frame: 150 units.
constexpr float kCloseRangeSq = 22500.f;

// Vectors shorter than the epsilon give zero instead of a division by almost nothing, so a step
// between two coinciding points is no step at all.
glm::vec3 NormalizedOrZero(glm::vec3 v) {
    const float len = glm::length(v);
    return len < Manager::kVectorEpsilon ? glm::vec3(0.f) : v / len;
}

bool IsZero(glm::vec3 v) {
    return glm::length(v) < Manager::kVectorEpsilon;
}

bool AreEqual(glm::vec3 a, glm::vec3 b) {
    return IsZero(a - b);
}

float Squared(float v) {
    return v * v;
}

} // namespace

// ---- Range sensing ----

namespace {

// The range check takes it inline, every frame for a creature near its target.
[[gnu::always_inline]] inline glm::vec3 NearSurfacePoint(glm::vec3 own, const Entity& other) {
    // The other unit's centre is brought to our own height, then pulled towards us by half its
    // size. From (0, 0, 0), a unit of size 4 centred at (10, 3, 0) gives (8, 0, 0).
    const glm::vec3 theirs = other.CenterPosition();
    const glm::vec3 c(theirs.x, own.y, theirs.z);
    return c - NormalizedOrZero(c - own) * other.size / 2.f;
}

} // namespace

glm::vec3 Entity::TargetPosSizeRevised(const Entity& other) const {
    return NearSurfacePoint(CenterPosition(), other);
}

// Stores the squared distance as well as returning the answer. It runs from our pivot, not our
// centre, to the near side of the target. Without a target it returns false and leaves the old
// distance standing.
bool Entity::DistanceToSeeTargetInRange() {
    const Entity* other = target.Get();
    if (!other) return false;
    const glm::vec3 d = NearSurfacePoint(CenterPosition(), *other) - Pivot().Position();
    distanceToTarget = glm::dot(d, d);
    return distanceToTarget < range * range;
}

// Measures at once, so the range flag belongs to the new target without waiting for the next
// CheckDistance.
void Entity::SetTarget(Entity* newTarget) {
    target = newTarget;
    isTargetInRange = DistanceToSeeTargetInRange();
}

void Entity::CheckDistance(bool forced) {
    const double now = engine::Clock::Time();
    if (!forced) {
        // The distance tested here is the one from the last measurement. An armed unit, or one
        // farther off than the close range, measures again only after more than a second.
        const double interval = (!canShoot && distanceToTarget < kCloseRangeSq) ? 0.0 : 1.0;
        if (!(now - static_cast<double>(checkDistTime) > interval)) return;
    }
    checkDistTime = static_cast<float>(now);
    isTargetInRange = DistanceToSeeTargetInRange();
}

namespace {

bool IsArmed(const Entity* other) {
    return other && other->canShoot;
}

} // namespace

// Distances are compared squared. With a range of 120 the limit is 30 units (900 squared) against
// an armed target and 60 (3600) against an unarmed or missing one.
bool Entity::IsTargetTooClose() const {
    const float k = IsArmed(target.Get()) ? 4.f : 2.f;
    return distanceToTarget < Squared(range / k);
}

// The limits are tighter than in IsTargetTooClose: a range of 120 gives 20 units against an armed
// target and 24 otherwise.
bool Entity::IsTargetTooCloseForShell() const {
    const float k = IsArmed(target.Get()) ? 6.f : 5.f;
    return distanceToTarget < Squared(range / k);
}

// Not the opposite of IsTargetTooClose. With a range of 120 and an armed target, safety begins
// beyond 40 units while too close ends at 30, so between them both are false.
bool Entity::IsInSafeZone() const {
    const float k = IsArmed(target.Get()) ? 3.f : 1.5f;
    return distanceToTarget > Squared(range / k);
}

// ---- Movement ----

void Entity::SetMoveDirection() {
    // Records the displacement since the previous call, not a speed. MoveDirection and IsMoving
    // describe that step until this is called again.
    const glm::vec3 pivot = Pivot().Position();
    lastStep = pivot - lastPos;
    lastPos = pivot;
}

glm::vec3 Entity::MoveDirection() const {
    return NormalizedOrZero(Manager::Vector2D(lastStep));
}

// MoveDirection has length one or zero, so this is false only when the recorded step was too short
// to have a direction.
bool Entity::IsMoving() const {
    return !IsZero(MoveDirection());
}

bool Entity::MoveTo(Entity* other) {
    PivotPose pose(Pivot());
    const bool isMoved = MoveTo(pose, other);
    pose.Write();
    return isMoved;
}

bool Entity::MoveTo(glm::vec3 position) {
    PivotPose pose(Pivot());
    const bool isMoved = MoveTo(pose, position);
    pose.Write();
    return isMoved;
}

// The step follows the height difference too, unlike the overload for a position. True means there
// was a live target to step towards, not that it was reached.
bool Entity::MoveTo(PivotPose& pose, Entity* other) {
    if (!other || other->IsDestroyed()) return false;
    const glm::vec3 from = pose.Position();
    const glm::vec3 step = NormalizedOrZero(other->Pivot().Position() - from);
    pose.SetPosition(from + step * speed * engine::Clock::DeltaTime());
    return true;
}

// Takes the goal's height from the pose, so the walk stays level and ground following decides the
// height.
bool Entity::MoveTo(PivotPose& pose, glm::vec3 position) {
    const glm::vec3 from = pose.Position();
    const glm::vec3 step = NormalizedOrZero(glm::vec3(position.x, from.y, position.z) - from);
    pose.SetPosition(from + step * speed * engine::Clock::DeltaTime());
    return true;
}

void Entity::MoveForward() {
    PivotPose pose(Pivot());
    MoveForward(pose);
    pose.Write();
}

void Entity::MoveForward(PivotPose& pose) {
    pose.SetPosition(pose.Position() + pose.Forward() * speed * engine::Clock::DeltaTime());
}

void Entity::MoveToMass(glm::vec3 direction, float push, float mass) {
    PivotPose pose(Pivot());
    MoveToMass(pose, direction, push, mass);
    pose.Write();
}

void Entity::MoveToMass(PivotPose& pose, glm::vec3 direction, float push, float mass) {
    const float dt = engine::Clock::DeltaTime();
    // The order is push, cap, move, then decay. From rest, with a push of 10 along a unit
    // direction, mass 1, a speed of at least 1 and a 0.1 s frame, velocity becomes 1, the unit
    // moves 0.1, and 0.9 is left for the next frame.
    velocity += direction * push * dt;
    // The cap points the velocity along the push rather than shortening it.
    if (glm::length(velocity) > speed) velocity = direction * speed;
    pose.SetPosition(pose.Position() + velocity * dt);
    velocity -= velocity * mass * dt;
    vehicleForward -= vehicleForward * mass * dt;
}

// Both vectors fade in MoveToMass, so a coasting unit counts as accelerated until each has dropped
// below the epsilon.
bool Entity::IsVelocityPowerNone() const {
    return IsZero(velocity) && IsZero(vehicleForward);
}

bool Entity::IsAccelerated() const {
    return !IsVelocityPowerNone();
}

// Whole vectors are compared, not just directions: once MoveToMass has shortened vehicleForward,
// it no longer equals the unit-length forward and the push is halved.
float Entity::AccelSpeed() const {
    return AreEqual(vehicleForward, Pivot().Forward()) ? speed : speed * 0.5f;
}

void Entity::Accel() {
    if (IsVelocityPowerNone()) return;
    // Read before the move, because MoveToMass shrinks the vehicleForward that this compares.
    const float push = AccelSpeed();
    PivotPose pose(Pivot());
    MoveToMass(pose, vehicleForward, push, 1.f);
    // Leans on the normal of the previous probe. The probe that follows starts from the moved and
    // tilted pose, and sets the height and the normal for next time.
    AlignOnGround(pose);
    RaycastGround(pose);
    pose.Write();
}

// ---- Turning ----

void Entity::LookAt(Entity* other) {
    if (!other || other->IsDestroyed()) return;
    LookAt(other->Pivot().Position());
}

void Entity::LookAt(glm::vec3 position) {
    PivotPose pose(Pivot());
    LookAt(pose, position);
    pose.Write();
}

void Entity::LookAt(PivotPose& pose, Entity* other) {
    if (!other || other->IsDestroyed()) return;
    LookAt(pose, other->Pivot().Position());
}

// The point is brought to the pose's height, so the look is level and replaces any tilt;
// AlignOnGround has to follow for the unit to lean on a slope again. A point straight above or
// below leaves the rotation alone.
void Entity::LookAt(PivotPose& pose, glm::vec3 position) {
    pose.LookAt(glm::vec3(position.x, pose.Position().y, position.z));
}

void Entity::LookAndMoveTo(PivotPose& pose, Entity* other) {
    if (!other || other->IsDestroyed()) return;
    // The turn leaves the target where it stood.
    const glm::vec3 at = other->Pivot().Position();
    // The look is level, but the step below still climbs or sinks towards the target's own height.
    LookAt(pose, at);
    const glm::vec3 from = pose.Position();
    const glm::vec3 step = NormalizedOrZero(at - from);
    pose.SetPosition(from + step * speed * engine::Clock::DeltaTime());
}

void Entity::LookAndMoveTo(PivotPose& pose, glm::vec3 position) {
    // The turn leaves the pose where it stood: the look's flat direction is the step's.
    const glm::vec3 from = pose.Position();
    const glm::vec3 dir = glm::vec3(position.x, from.y, position.z) - from;
    // One length serves both the turn and the step. When it is close to zero, neither changes the
    // pose.
    const float length = glm::length(dir);
    pose.LookAlong(dir, length);
    const glm::vec3 step = length < Manager::kVectorEpsilon ? glm::vec3(0.f) : dir / length;
    pose.SetPosition(from + step * speed * engine::Clock::DeltaTime());
}

void Entity::LookAtGradually(engine::Node* node, glm::vec3 position, float degreesPerSecond) {
    if (!node) return;
    PivotPose pose(*node);
    LookAtGradually(pose, position, degreesPerSecond);
    pose.Write();
}

void Entity::LookAtGradually(PivotPose& node, glm::vec3 position, float degreesPerSecond) {
    const glm::vec3 p = Manager::Vector2D(position);
    const glm::vec3 n = Manager::Vector2D(node.Position());
    const glm::vec3 f = Manager::Vector2D(node.Forward());
    if (AreEqual(p, n)) return;
    const glm::vec3 toPoint = p - n;
    float rate = 0.f;
    // Within the last ten degrees the turn closes in proportion, signed by the side the point is on.
    const float angle = Manager::UnsignedAngle(f, toPoint);
    // At 6 degrees off, the rate is 6 degrees per second, so a 0.1 s frame turns 0.6. The far
    // branch tests the side against the backward direction, which swaps left and right; its
    // swapped signs therefore turn the same way as these.
    if (angle < 10.f)
        rate = Manager::IsVectorLeft(f, toPoint) ? -angle : angle;
    else
        rate = Manager::IsVectorLeft(-f, toPoint) ? degreesPerSecond : -degreesPerSecond;
    node.RotateAround(node.Position(), kUp, rate * engine::Clock::DeltaTime());
}

void Entity::RotateTowardsComplete(engine::Node* node, glm::vec3 position, float radiansPerSecond) {
    if (!node) return;
    // The direction is not flattened, so the node pitches as well as turns. The rate is in radians
    // here, unlike the degrees of LookAtGradually.
    const glm::vec3 forward = engine::math::RotateTowards(node->Forward(), position - node->Position(),
                                                          radiansPerSecond * engine::Clock::DeltaTime());
    // Without a direction there is nothing to look along: keep the rotation.
    if (IsZero(forward)) return;
    node->SetRotation(engine::math::LookRotation(forward, kUp));
}

// ---- Ground following ----

void Entity::AlignOnGroundInstant() {
    // A probe that found no ground has no normal to stand on.
    if (!rayInfo) return;
    engine::Node& pivot = Pivot();
    pivot.SetRotation(engine::math::KeptFromToRotation(pivot.Up(), rayInfo.normal) * pivot.Rotation());
}

void Entity::AlignOnGround() {
    PivotPose pose(Pivot());
    AlignOnGround(pose);
    pose.Write();
}

void Entity::AlignOnGround(PivotPose& pose) {
    // A probe that found no ground has no normal to stand on.
    if (!rayInfo) return;
    const glm::quat from = pose.Rotation();
    // A unit that looks along the level stands straight up: its tilt is the face's alone.
    const glm::quat tilt = engine::math::IsYawOnly(from)
                               ? engine::math::KeptTiltFromUp(rayInfo.normal)
                               : engine::math::KeptFromToRotation(pose.Up(), rayInfo.normal);
    // The tilt is multiplied in front, so it acts in world space on top of the current heading.
    const glm::quat aligned = tilt * from;
    // Smooth alignment covers at most alignSpeed times the frame time per call; otherwise the unit
    // takes the slope at once.
    pose.SetRotation(smoothAlign ? engine::math::RotateTowards(from, aligned,
                                                               static_cast<float>(alignSpeed) *
                                                                   engine::Clock::DeltaTime())
                                 : aligned);
}

void Entity::RaycastGround() {
    PivotPose pose(Pivot());
    RaycastGround(pose);
    pose.Write();
}

void Entity::RaycastGround(PivotPose& pose) {
    const engine::Node* c = center.Get();
    // The probe starts where the centre will stand after the pending steps, not where the node
    // last stood.
    const glm::vec3 from = c ? pose.ChildPosition(*c) : pose.Position();
    const glm::vec3 p = pose.Position();
    rayInfo = Manager::RaycastGround(from);
    // A hit sets the height and is remembered in lastY. On a miss the remembered height is used,
    // and a lastY of zero counts as nothing remembered, so the pose keeps its own height.
    float height = p.y;
    if (rayInfo) {
        height = rayInfo.point.y;
        lastY = height;
    } else if (lastY != 0.f) {
        height = lastY;
    }
    pose.SetPosition(glm::vec3(p.x, height, p.z));
}

glm::vec3 Entity::CrawlUpDirection() const {
    return rayHit ? rayHit.normal : kUp;
}

bool Entity::IsTargetNearColliders(Entity* other, int reach) const {
    if (!other || other->IsDestroyed()) return false;
    const glm::vec3 to = other->Pivot().Position();
    const float reachSq = static_cast<float>(reach) * static_cast<float>(reach);
    for (const engine::Ref<engine::Collider>& c : colliders) {
        const engine::Collider* collider = c.Get();
        if (!collider) continue;
        // Measured to the position of the collider's node, not to its surface.
        const glm::vec3 d = collider->GetNode().Position() - to;
        if (glm::dot(d, d) < reachSq) {
            // Asked every frame of contact: a debugging aid, not a line of the game's log.
            if (DebugLog::IsEnabled()) DebugLog::Write(collider->ToString());
            return true;
        }
    }
    return false;
}

glm::vec3 Entity::BallisticVel(glm::vec3 targetPos, float angle, float gravity) const {
    // The lob is only defined between flat and vertical; the game fires at 35 degrees.
    assert(angle > 0.f && angle < 90.f);
    glm::vec3 d = targetPos - Pivot().Position();
    // Kept before d is flattened, as the launch speed needs it.
    const float h = d.y;
    d.y = 0.f;
    const float r = glm::length(d);
    const float a = angle * Manager::kDegToRad;
    // Raises the flat direction to the wanted elevation. The height difference then counts as
    // extra flat distance, h / tan(a): at 45 degrees, r = 90, h = 10 and gravity 10 give a
    // radicand of 1000 and a speed of about 31.6. A target straight above or below has no flat
    // direction and gives zero velocity.
    d.y = r * std::tan(a);
    // An aim point too far below for this elevation has no real solution: the shell then leaves with
    // no speed and bursts where it drops, instead of flying on with no position at all.
    float radicand = (r + h / std::tan(a)) * gravity / std::sin(2.f * a);
    if (!(radicand > 0.f) || !std::isfinite(radicand)) radicand = 0.f;
    return NormalizedOrZero(d) * std::sqrt(radicand);
}

} // namespace game
