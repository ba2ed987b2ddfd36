#pragma once

#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/physics/RayHit.h"
#include "game/core/waves/BurrowHole.h"

namespace game {

class Burrowee;

// The burrow spawner of a Bug wave, on a child of the wave's object, with one Burrowee per creature
// group below it. Once started it marks each group's area with a red ring on the radar, and then,
// creature by creature, reuses a recent hole or digs a new one near the group's spawn point, takes the
// creature from its kind's pool below the ground and makes it climb out. While it works the scene's
// enemy check stays positive, so the level waits for it; when every group is done it removes its wave.
//
// The spawn points it is handed are already world points near the tank, and it adds its own position
// to them: it must stand at x = z = 0, which is checked when it is created (host waves are made at the
// origin for the same reason).
class Burrower : public engine::Component {
public:
    // Holes are offered for reuse this long after they were dug, seconds.
    static constexpr int kHoleLifetime = 25;
    // Out of 100: how often a creature looks for a recent hole before digging a new one.
    static constexpr int kReuseChance = 81;

    void OnCreate() override;
    void OnStart() override;

    engine::Routine Process();
    engine::Routine Setup(int j);
    BurrowHole NewHole(int holeSize, glm::vec3 p, int spacing);
    glm::vec3 GetRandomNewPos(glm::vec3 p, int spacing);
    // One of the listed holes of at least that size, chosen uniformly.
    std::optional<BurrowHole> FindHole(int holeSize);
    engine::Routine DeleteHoleIn(int id, int seconds);
    void DeleteHole(int id);
    // The creature, or null when its pool gave none.
    engine::Object* Generate(glm::vec3 center, int j);
    // How far below the ground group j's kind is taken from its pool (negative: above it).
    int DeepHeight(int j);
    bool Done() const;
    void DestroyThis();

    // ---- Fields, in declared order ----
    // The rim hit of the creature being brought up; written and read within one step.
    engine::RayHit rayHit;
    // Dug in the last 25 s, oldest first.
    engine::ListVector<BurrowHole> hole;
    // The start signal, set by the wave; true in the data starts the burrower on its own.
    bool startOnAwake = false;
    engine::Node* t = nullptr;
    engine::ListVector<engine::Ref<Burrowee>> burrowee;

private:
    int nextHoleId = 1;
    // Set on creation when the data put this burrower off the vertical through the origin.
    bool isMisplaced = false;
};

} // namespace game
