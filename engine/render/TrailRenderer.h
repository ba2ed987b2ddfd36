#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

class Material;

// The path its node has flown, drawn as a camera-facing band. It keeps the whole path (a shell's
// preview stays until the shell bursts); activation starts a new one, so pooled objects do not
// drag their last flight along.
class TrailRenderer : public Component {
public:
    ~TrailRenderer() override;
    void OnCreate() override;
    void OnDestroy() override;
    void OnActivate() override { Clear(); }

    float width = 0.2f;
    glm::vec4 headColor{1.f};                 // at the node
    glm::vec4 tailColor{1.f, 1.f, 1.f, 0.3f}; // at the oldest point
    float minVertexDistance = 0.25f;
    // The oldest points go first past this many.
    int maxPoints = 4096;
    std::shared_ptr<Material> material;

    void Clear() { points.clear(); }
    const std::vector<glm::vec3>& Points() const { return points; }
    // Called once per frame by the renderer with the node's position.
    void Track(glm::vec3 position);

private:
    friend class Renderer;
    std::vector<glm::vec3> points;
    int32_t renderSlot = -1;
};

} // namespace engine
