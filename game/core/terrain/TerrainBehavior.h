#pragma once

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/physics/Collider.h"

namespace game {

class TerrainManager;

// One ground tile. Every 5 to 9 s it measures its distance to the tank: near, it switches its ground
// collider on, makes sure its neighbours exist and gets itself a ground mesh (a far tile's, by
// swapping places, or a new one); far, it switches its collider off so ground rays there miss.
class TerrainBehavior : public engine::Component {
public:
    void OnCreate() override;
    void OnStart() override;

    engine::Routine Process();
    // Gives the tile a ground mesh from a random ground template, with its collider.
    void Generate();
    void SetColliderEnabled(bool on);

    // ---- Fields, in declared order ----
    engine::Ref<TerrainManager> manager;
    // The ground mesh, a child of the tile, once it has one.
    engine::Ref<engine::Node> mesh;
    // The ground mesh's collider; none until the tile has ground.
    engine::Ref<engine::Collider> meshCollider;
    engine::Node* t = nullptr;
    // The tile has a ground mesh.
    bool used = false;
    // Never recycled; only scenes place static tiles.
    bool isStatic = false;
    bool isInitial = false;
    int range = 200;
};

} // namespace game
