#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace game {

class Entity;

// An expanding ring on the radar at a world position.
class RadarCircle : public engine::Component {
public:
    glm::vec3 worldPos{0.f};

    void Init(glm::vec4 color, glm::vec3 pos, float size, float speed, int count, float alpha, Entity* entity,
              bool destroyIfNoEntity);
};

} // namespace game
