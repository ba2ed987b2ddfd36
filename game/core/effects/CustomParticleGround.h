#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Material;
class MeshRenderer;
class Node;
class Object;
} // namespace engine

namespace game {

class PoolDeactivateIn;

// A ground particle: a flat piece of a random size and life whose tint walks through its colours,
// one equal step of its life per colour, before it goes back to its pool (or away).
class CustomParticleGround : public engine::Component {
public:
    void OnActivate() override;
    void OnUpdate() override;
    // The colour the current one blends into: the next, or itself at the last.
    int NextIndex() const;

    // ---- State ----
    float startTime = 0.f;
    float segmentTime = 0.f;
    float curEnergy = 0.f;
    std::shared_ptr<engine::Material> material;
    int colorIndex = 0;
    float timeSegment = 0.f;
    float curSize = 1.f;
    // ---- Template values ----
    engine::Ref<engine::Node> t;
    engine::Ref<engine::MeshRenderer> render;
    engine::Ref<engine::Object> go;
    float minSize = 1.f;
    float maxSize = 1.f;
    float minEnergy = 1.f;
    float maxEnergy = 1.f;
    std::vector<glm::vec4> color;
    bool randomRotation = false;
    bool deactivate = true;
    engine::Ref<PoolDeactivateIn> pool;
};

} // namespace game
