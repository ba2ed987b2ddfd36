#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Node;
}

namespace game {

class Entity;

// A homing or ballistic missile. Only the state the registries read is here so far.
class Missile : public engine::Component {
public:
    // not built yet: flight, lock-on and explosion.

    // Hands a freshly made missile its target and launcher. `keepTrackingOnceLockedOn` keeps it homing
    // after it has lined up; it arms after `activeDelay` seconds; its hit ray is `rayCheckRange` long.
    void Init(Entity* newTarget, Entity* launcher, bool keepTrackingOnceLockedOn, float activeDelay,
              int rayCheckRange);

    // The missile's root node.
    engine::Node* t = nullptr;
    // The launcher.
    engine::Ref<Entity> client;
    engine::Ref<Entity> target;
    bool isAlive = false;
    // An anti-missile turret has claimed it.
    bool isBeingLockedOn = false;
};

} // namespace game
