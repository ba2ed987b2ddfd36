#pragma once

#include <array>
#include <vector>

#include "engine/core/BlockRecycler.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/resources/TemplateRef.h"

namespace game {

class Entity;

// On a breeding host's template: while the host lives it starts waves of its own from wave templates,
// as long as the field is not already crowded.
//
// Data form: { "type": "HostSpawn", "spawner": ["Waves/Brood"], "randomSpawnDelay": [10, 15] }
class HostSpawn : public engine::Component {
public:
    // The field holds at most this many live enemies before a host stops breeding.
    static constexpr int kMaxAliveEnemies = 30;

    // Started by the host's activation set-up; runs until the host's object is switched off.
    engine::Routine Process(engine::Ref<Entity> client);

    // Wave templates, each carrying a Spawner; made at the origin. Read for every host made in play,
    // so the list's memory is recycled.
    engine::ListVector<engine::TemplateRef> spawner;
    // Whole seconds between tries: the lower bound and the excluded upper one.
    std::array<int, 2> randomSpawnDelay{10, 15};
};

} // namespace game
