#pragma once

#include "engine/core/Component.h"

namespace engine {
class Node;
}

namespace game {

class Entity;

// A small turret on the tank that defuses incoming missiles.
class AntiMissile : public engine::Component {
public:
    void Init(Entity* client, engine::Node* holder, float range, float interval);
};

} // namespace game
