#pragma once

// What the creature kinds with state machines of their own (the hosts, the artillery beetle and the
// giants) share with each other and with the common creature: the clock, sound picks, the ambient
// murmur, the camera shakes and the hook installation.

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/resources/FieldReader.h"
#include "game/core/manager/Manager.h"
#include "game/core/units/Entity.h"
#include "game/player/ThirdPersonCamera.h"

namespace game::bug {

inline const glm::vec3 kUp(0.f, 1.f, 0.f);

inline float Now() {
    return static_cast<float>(engine::Clock::Time());
}

// Sound clip names from data; empty names are skipped.
inline void ReadClips(engine::FieldReader& f, std::string_view field, engine::ListVector<engine::AudioClip*>& out) {
    // Every unit made reads its clip names again: into kept strings, so that a long name costs nothing.
    static engine::KeptStrings names;
    names.clear();
    f(field, names);
    out.clear();
    for (const std::string& n : names)
        if (!n.empty()) out.push_back(engine::AudioClip::Get(n));
}

// One clip drawn at random, on the unit's own emitter or on `source`; nothing from an empty list.
inline void PlayRandom(Entity* e, const engine::ListVector<engine::AudioClip*>& clips,
                       engine::AudioSource* source = nullptr) {
    if (!e || clips.empty()) return;
    engine::AudioClip* clip = clips[static_cast<size_t>(engine::Random::Int(0, static_cast<int>(clips.size())))];
    if (source)
        e->Play(source, clip);
    else
        e->Play(clip);
}

// The ambient sound: after a first wait of a whole number of seconds from [first), then after each
// wait drawn from `interval` (upper excluded), one clip with even chance while the unit lives.
inline engine::Routine Murmur(engine::Ref<Entity> unit, engine::ListVector<engine::AudioClip*> clips,
                              std::array<int, 2> first, std::array<int, 2> interval,
                              engine::Ref<engine::AudioSource> source = nullptr) {
    co_await engine::Seconds(static_cast<float>(engine::Random::Int(first[0], first[1])));
    for (;;) {
        Entity* e = unit.Get();
        if (e && e->isAlive && engine::Random::Int(0, 2) == 1) PlayRandom(e, clips, source.Get());
        co_await engine::Seconds(static_cast<float>(engine::Random::Int(interval[0], interval[1])));
    }
}

inline ThirdPersonCamera* Camera() {
    const Manager* mgr = Manager::m.Get();
    return mgr ? mgr->thirdPersonCamera.Get() : nullptr;
}

// A shake at the player's own position: 100 / pow strong, decaying over `dim` seconds. The player's
// distance from its own place is nought wherever it stands: the strength is asked for at once, and
// only a place that is no point at all goes through the measure.
inline void ShakeAtPlayer(int pow, int dim) {
    const Manager* mgr = Manager::m.Get();
    const Entity* user = mgr ? mgr->user.Get() : nullptr;
    ThirdPersonCamera* camera = Camera();
    if (!camera || !user || !user->t) return;
    const glm::vec3 at = user->t->Position();
    if (pow > 0 && std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z))
        camera->SetShake(100.f / static_cast<float>(pow), static_cast<float>(dim));
    else
        camera->SetSplashShake(at, pow, dim);
}

// The heavy thud some time after a giant's death.
inline engine::Routine ThudIn(float seconds) {
    co_await engine::Seconds(seconds);
    ShakeAtPlayer(60, 10);
}

inline glm::vec3 PositionOf(const Entity* e) {
    return e->t ? e->t->Position() : e->GetNode().Position();
}

// Installs the kind's three hooks into its unit. The hooks hold the kind by reference: a pooled
// creature outlives many spawns, but never its own components.
template <class Kind> void InstallHooks(Kind* self, Entity* e) {
    const engine::Ref<Kind> ref(self);
    e->damagedEffect = [ref](glm::vec3 point, glm::vec3 normal, glm::vec3 origin, bool isHeavyDamage) {
        if (Kind* k = ref.Get()) k->DamagedEffect(point, normal, origin, isHeavyDamage);
    };
    e->onDieEnter = [ref] {
        if (Kind* k = ref.Get()) k->OnDieEnter();
    };
    e->onCrawlEnter = [ref](glm::vec3 center, const engine::RayHit& rayHit, glm::vec3 spawnPoint) {
        if (Kind* k = ref.Get()) k->OnCrawlEnter(center, rayHit, spawnPoint);
    };
}

// ---- The sidestep ----

// Every few seconds the sidestep takes a new angle and swings to the other side of its target.
inline void SwingSidestep(float& dirTime, float& dirDelay, int& angle, bool& isRight) {
    if (Now() - dirTime <= dirDelay) return;
    dirTime = Now();
    dirDelay = engine::Random::Float(3.5f, 8.5f);
    angle = engine::Random::Int(45, 90);
    isRight = !isRight;
}

// ---- Base values ----

// The kind's base scale, speed and range, measured once on creation; each spawn starts from them.
struct BaseValues {
    glm::vec3 scale{1.f};
    float speed = 0.f;
    float range = 0.f;
};

// The unit's own values, the scale and range times `size`, the speed times `speedSize`.
inline BaseValues Measure(const engine::Node& t, const Entity& e, float size, float speedSize) {
    return {t.LocalScale() * size, e.speed * speedSize, e.range * size};
}

inline void Restore(engine::Node& t, Entity& e, glm::vec3 scale, float speed, float range) {
    t.SetLocalScale(scale);
    e.speed = speed;
    e.range = range;
}

// The scale times `r`, and the speed and the range when asked.
inline void Resize(engine::Node& t, Entity& e, float r, bool isSpeedScaled, bool isRangeScaled) {
    t.SetLocalScale(t.LocalScale() * r);
    if (isSpeedScaled) e.speed *= r;
    if (isRangeScaled) e.range *= r;
}

// ---- Targets ----

// The nearest enemy, or the last target when there is none alive.
inline void Retarget(Entity& e) {
    if (e.target) e.lastTarget = e.target;
    const Manager* mgr = Manager::m.Get();
    e.SetTarget(mgr ? mgr->GetNearTarget(&e) : nullptr);
    const Entity* found = e.target.Get();
    if (!found || !found->isAlive) e.SetTarget(e.lastTarget.Get());
}

// One blow of the unit's damage on its target, when that is a live enemy; false when none landed.
inline bool Strike(Entity& e) {
    Entity* target = e.target.Get();
    if (!target || !target->isAlive || !Manager::IsTargetEnemy(target, &e)) return false;
    target->Damaged(&e, e.damage, glm::vec3(0.f), glm::vec3(0.f), glm::vec3(0.f), false);
    return true;
}

// ---- Climbing out ----

// At the climb-out the spawner has put the creature at its depth below the hole: only x and z move
// to the rim point. It then faces away from the hole's centre, nose straight up.
inline void PlaceUnderRim(engine::Node& t, glm::vec3 center, glm::vec3 spawnPoint) {
    t.SetPosition(glm::vec3(spawnPoint.x, t.Position().y, spawnPoint.z));
    const glm::vec3 pos = t.Position();
    const float away = Manager::GetAngleDotCrossed(Manager::Vector2D(t.Forward()),
                                                   Manager::Vector2D(pos) - Manager::Vector2D(center));
    t.RotateAround(pos, t.Up(), away);
    t.RotateAround(pos, t.Right(), -90.f);
}

// One frame of the climb: up at the unit's speed, then over the rim, pitching forward by the kind's
// `crawlRotate`. True once the tilt towards the ground's slope has passed its least value: the
// creature has landed.
template <class Rotate>
bool ClimbOverRim(engine::Node& t, Entity& e, float& lastCrawlAngle, const Rotate& crawlRotate) {
    t.SetPosition(t.Position() + kUp * e.speed * engine::Clock::DeltaTime());
    const float rimHeight = e.rayHit.point.y;
    const glm::vec3 p = t.Position();
    if (!(p.y > rimHeight)) return false;
    t.SetPosition(glm::vec3(p.x, rimHeight, p.z));
    crawlRotate();
    const float a = Manager::GetAngleDotCrossed(t.Up(), e.CrawlUpDirection());
    const bool hasLanded = std::abs(a) > std::abs(lastCrawlAngle) && lastCrawlAngle != 0.f;
    lastCrawlAngle = a;
    return hasLanded;
}

// ---- The frame step ----

// Range check while alive (with the faint rumble of the giants and hosts), the current state's step,
// then the radar blip. `whileAlive` runs after the range check. Nothing asks which way a creature
// moved, so its steps are not recorded.
template <class Kind, class Extra>
void StepFrame(Kind& kind, Entity& e, bool isRumbling, const Extra& whileAlive) {
    if (e.isAlive) {
        e.CheckDistance(false);
        if (isRumbling) ShakeAtPlayer(600, 10);
        whileAlive();
    }
    if (kind.processBehavior) (kind.*kind.processBehavior)();
    if (kind.IsDestroyed()) return;
    e.UpdateIndicate();
}

template <class Kind> void StepFrame(Kind& kind, Entity& e, bool isRumbling) {
    StepFrame(kind, e, isRumbling, [] {});
}

} // namespace game::bug
