#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class AudioSource;
class LineRenderer;
class Node;
} // namespace engine

namespace game {

class Entity;
class Missile;

// A small turret on the tank that claims the nearest incoming missile within reach with no ground in
// between, holds a beam on it and defuses it after a fixed interval.
class AntiMissile : public engine::Component {
public:
    static constexpr float kSearchInterval = 0.1f;

    void OnLateUpdate() override;

    void Init(Entity* client, engine::Node* holder, float range, float interval);
    // In reach, in sight, and the protected unit still alive.
    bool IsEligible(const Missile* missile) const;

    engine::Node* t = nullptr;
    engine::Ref<engine::LineRenderer> line;
    // Sounds as a missile is taken.
    engine::Ref<engine::AudioSource> audBeam;
    engine::Ref<Entity> client;
    engine::Ref<Missile> target;
    float range = 0.f;
    float interval = 1.f;
    double startTime = 0.0;
    bool isLockedOn = false;

private:
    engine::Routine Search();
};

} // namespace game
