#pragma once

#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "game/core/pools/Pool.h"

namespace engine {
class AudioSource;
}

namespace game {

class Entity;

// What the pirate machines share beyond their own state machines: the clock, the launch of one
// missile of a salvo, the ground point a wreck dives at and the blast of a machine that is gone.
namespace pirate {

// The game clock in seconds; it stands still while the game is paused.
float Now();

// The scene's tank, as its unit (the scene's user); null when it has none.
Entity* TankUnit();

// The root position of a unit; the origin for none.
glm::vec3 RootOf(const Entity* unit);

// One launch of a salvo: a missile from launch point `index` at the scene's user, when the user
// exists, `launcher` is alive and `allowed`; then `index` moves on to the next point (also when
// nothing left). The missile faces the launcher's target, or the user while it has none yet. A
// template without launch points launches nothing.
void LaunchOne(Entity* launcher, std::span<const engine::Ref<engine::Node>> points, int& index,
               float activeDelay, bool allowed);

// The surface of ground and obstacles straight below a point up to 30 units beside `from` on each
// flat axis; the origin's height when nothing is there.
glm::vec3 CrashPoint(glm::vec3 from);

// An object of `kind` from its pool at `at`, unturned.
void SpawnAt(Pool kind, glm::vec3 at);

// A machine explosion at the unit's centre and a whole number from `debrisMin` to `debrisMax` - 1
// of debris pieces around it.
void Blast(const Entity& unit, int debrisMin, int debrisMax);

// The look rotation along `direction` (world up as up); `current` for a zero direction.
glm::quat LookAlong(glm::vec3 direction, glm::quat current);

// A camera shake of the scene's player camera, by the camera's own rule (only a stronger one
// replaces the current shake).
void Shake(float pow, float dim);

// The emitter's clip as a one-shot at `at`, so that it sounds after the emitter's machine is gone.
void PlayDetached(const engine::AudioSource* emitter, glm::vec3 at);

// The dissolve of a machine's look: "_SliceAmount" on every material of every renderer of the unit
// (1 shows nothing, 0 all of it), so that the whole machine fades and not only its first part. The
// read is the first renderer's first material; `fallback` when the unit has no renderer, so that a
// machine without a look still goes through its fades.
void SetSliceAmount(Entity& unit, float amount);
float GetSliceAmount(Entity& unit, float fallback);

} // namespace pirate

} // namespace game
