#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/core/waves/SpawnType.h"

namespace engine {
class AudioClip;
}

namespace game {

class Burrower;
class InstantSpawner;

// One wave. The level script starts it; a Bug wave hands over to the burrow spawner on a child of
// this object, an Instant wave to the instant spawner there. Either one removes this whole object
// when its last group is done.
//
// Data form: { "type": "Spawner", "spawnType": "Bug", "musicClip": "Battle 2",
//              "delayWhenFinished": [2, 4], "isStatic": false }
class Spawner : public engine::Component {
public:
    void OnCreate() override;

    void Spawn();
    // On the scene's manager, not on the wave: a wave that is done within the second would otherwise
    // take its music with it after fading the old one out.
    static engine::Routine PlayMusic(engine::AudioClip* clip);

    // ---- Fields, in declared order ----
    SpawnType type = SpawnType::Bug;
    // The wave's own music, or none to leave the level's playing.
    engine::AudioClip* musicClip = nullptr;
    // Lower and upper bound of the pause after the wave is cleared, seconds.
    glm::vec2 delayWhenFinished{0.f};
    // Keeps its place when the level shuffles its waves.
    bool isStatic = false;
    engine::Ref<Burrower> burrower;
    engine::Ref<InstantSpawner> instantSpawner;
};

} // namespace game
