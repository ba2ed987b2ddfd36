#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

class Material;

// A straight band between two points that always faces the camera (a beam from a turret to its
// target). Points are in world space unless isWorldSpace is off, then in the node's space.
class LineRenderer : public Component {
public:
    ~LineRenderer() override;
    void OnCreate() override;
    void OnDestroy() override;

    int PositionCount() const { return 2; }
    // Indices other than 0 and 1 are ignored.
    void SetPosition(int index, glm::vec3 position);
    glm::vec3 GetPosition(int index) const;

    std::array<glm::vec3, 2> positions{glm::vec3(0.f), glm::vec3(0.f, 0.f, 1.f)};
    float width = 0.1f;
    glm::vec4 color{1.f};
    // Additive materials add light; anything else blends by alpha. The material's colour multiplies.
    std::shared_ptr<Material> material;
    bool isWorldSpace = true;

private:
    friend class Renderer;
    int32_t renderSlot = -1;
};

} // namespace engine
