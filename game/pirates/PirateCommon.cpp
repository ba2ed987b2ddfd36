/*
 * Gathers the helpers that the pirate machines call from their states: clock and position lookups,
 * missile launches, blasts, camera shake, detached sound and the dissolve. They keep no state of
 * their own; what must last between calls, such as the launch point index, belongs to the caller.
 * The scene's manager, tank, pools and camera are looked up on each call, and a missing one makes
 * the helper do nothing or return an empty value.
 */
#include "game/pirates/PirateCommon.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Clock.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Resources.h"
#include "game/core/manager/Manager.h"
#include "game/core/pools/PoolManager.h"
#include "game/core/units/Entity.h"
#include "game/player/Missile.h"
#include "game/player/ThirdPersonCamera.h"

namespace game::pirate {

namespace {
constexpr int kRayCheckRange = 14;
constexpr float kCrashSpread = 30.f;
} // namespace

float Now() {
    return static_cast<float>(engine::Clock::Time());
}

Entity* TankUnit() {
    const Manager* mgr = Manager::m.Get();
    return mgr ? mgr->user.Get() : nullptr;
}

glm::vec3 RootOf(const Entity* unit) {
    if (!unit) return glm::vec3(0.f);
    return unit->t ? unit->t->Position() : unit->GetNode().Position();
}

void LaunchOne(Entity* launcher, std::span<const engine::Ref<engine::Node>> points, int& index,
               float activeDelay, bool allowed) {
    if (points.empty()) return;
    // The index comes from the caller and may not fit this list: 5 with three points starts again
    // at 0.
    if (index < 0 || index >= static_cast<int>(points.size())) index = 0;
    const Manager* mgr = Manager::m.Get();
    Entity* user = mgr ? mgr->user.Get() : nullptr;
    // The user must exist even when the launcher has a target, because the missile is initialised
    // with the user.
    if (user && launcher && launcher->isAlive && allowed) {
        const engine::Node* from = points[static_cast<size_t>(index)].Get();
        PoolManager* pools = Manager::GetPool();
        const auto missile = pools ? pools->missile.GetObject() : nullptr;
        if (from && missile) {
            // The target is set by the re-targeting pass; a user that came later is aimed at directly.
            const Entity* facing = launcher->target ? launcher->target.Get() : user;
            const glm::vec3 at = from->Position();
            // A target exactly at the launch point gives no direction; the missile then keeps the
            // point's own rotation.
            const glm::quat look = LookAlong(facing->CenterPosition() - at, from->Rotation());
            if (engine::Object* made = engine::Resources::Instantiate(*missile, at, look))
                if (Missile* launched = Manager::ComponentOf<Missile>(made))
                    launched->Init(user, launcher, false, activeDelay, kRayCheckRange);
        }
    }
    // Outside the condition, so a launch that did not happen still passes its turn on. With three
    // points the order is 0, 1, 2, 0.
    index = (index + 1) % static_cast<int>(points.size());
}

glm::vec3 CrashPoint(glm::vec3 from) {
    // The spread is applied first and the ray cast from there, so the height belongs to the
    // shifted point and not to the ground under the wreck.
    const glm::vec3 p = from + Manager::GetRandomPos(kCrashSpread);
    return Manager::RaycastGround(p, Manager::layerGround | Manager::layerObstacle).point;
}

void SpawnAt(Pool kind, glm::vec3 at) {
    if (PoolManager* pools = Manager::GetPool()) pools->Get(kind).Spawn(at, glm::quat(1.f, 0.f, 0.f, 0.f));
}

void Blast(const Entity& unit, int debrisMin, int debrisMax) {
    const glm::vec3 c = unit.CenterPosition();
    SpawnAt(Pool::MachineExplosion, c);
    // The upper bound is excluded: 2 and 6 give 2 to 5 pieces.
    Manager::SetDebris(engine::Random::Int(debrisMin, debrisMax), c, 2);
}

glm::quat LookAlong(glm::vec3 direction, glm::quat current) {
    // Compares squares to spare a root. Written as a negated test, it also returns the current
    // rotation for a direction that is not a number.
    if (!(glm::dot(direction, direction) > Manager::kVectorEpsilon * Manager::kVectorEpsilon)) return current;
    return engine::math::LookRotation(direction, glm::vec3(0.f, 1.f, 0.f));
}

void Shake(float pow, float dim) {
    const Manager* mgr = Manager::m.Get();
    if (ThirdPersonCamera* camera = mgr ? mgr->thirdPersonCamera.Get() : nullptr) camera->SetShake(pow, dim);
}

void PlayDetached(const engine::AudioSource* emitter, glm::vec3 at) {
    if (!emitter) return;
    if (engine::AudioClip* clip = emitter->Clip()) engine::Audio::PlayClipAtPoint(clip, at, emitter->volume);
}

void SetSliceAmount(Entity& unit, float amount) {
    for (const engine::Ref<engine::MeshRenderer>& r : unit.render)
        if (engine::MeshRenderer* renderer = r.Get())
            for (const std::shared_ptr<engine::Material>& material : renderer->Materials())
                if (material) material->SetFloat("_SliceAmount", amount);
}

// Reads one material for the whole unit, which holds as long as SetSliceAmount writes them all
// alike. A first renderer that is gone or has no material also gives the fallback.
float GetSliceAmount(Entity& unit, float fallback) {
    // The empty test must come first, since front() on an empty list is undefined.
    engine::MeshRenderer* first = unit.render.empty() ? nullptr : unit.render.front().Get();
    const std::shared_ptr<engine::Material> material = first ? first->GetMaterial() : nullptr;
    return material ? material->GetFloat("_SliceAmount") : fallback;
}

} // namespace game::pirate
