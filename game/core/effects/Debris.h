#pragma once

#include <array>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Node;
class ParticleSystem;
} // namespace engine

namespace game {

class PoolDeactivateIn;

// A piece thrown out of a wreck: it flies off on a random bearing, tumbling, rises and falls under
// its own small gravity with a smoke trail that stops once it has sunk below where it started, and
// goes back to its pool after 15 s.
class Debris : public engine::Component {
public:
    static constexpr float kGravity = 8.f;
    static constexpr float kLifeTime = 15.f;

    void OnCreate() override;
    void OnUpdate() override;
    void Init();

    // ---- State ----
    float speed = 0.f;
    float gravity = 0.f;
    glm::vec3 direction{0.f, 0.f, 1.f};
    float initialY = 0.f;
    float startTime = 0.f;
    glm::vec3 spin{0.f};
    // ---- Template values ----
    engine::Ref<engine::Node> t;
    engine::Ref<engine::ParticleSystem> ps;
    engine::Ref<PoolDeactivateIn> pool;
    // Lower and excluded upper bound of the initial upward speed, and of the horizontal speed.
    std::array<int, 2> gravitySet{20, 30};
    std::array<int, 2> speedSet{5, 15};

private:
    // The template's own scale: every use starts from it again.
    glm::vec3 templateScale{1.f};
};

} // namespace game
