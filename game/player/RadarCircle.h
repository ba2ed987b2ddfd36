#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioSource;
class MeshRenderer;
class Node;
} // namespace engine

namespace game {

class Entity;

// An expanding ring on the radar at a world position, or following a unit. It grows towards its full
// size ever more slowly and fades as it grows; each pulse ends just short of the full size.
class RadarCircle : public engine::Component {
public:
    // A ring that follows no unit stays within this many units of the rings' parent.
    static constexpr float kRim = 10.f;

    void OnLateUpdate() override;

    void Init(glm::vec4 color, glm::vec3 pos, float size, float speed, int count, float alpha, Entity* entity,
              bool destroyIfNoEntity);
    // Clears its slot and goes, once.
    void Remove();

    // ---- Template values ----
    engine::Ref<engine::Node> t;
    engine::Ref<engine::MeshRenderer> render;
    engine::Ref<engine::AudioSource> alarm;
    // ---- State ----
    glm::vec3 worldPos{0.f};
    glm::vec4 mainColor{1.f};
    float spreadSize = 1.f;
    float spreadSpeed = 1.f;
    float spreadMaxCount = 0.f;
    float finalAlpha = 1.f;
    engine::Ref<Entity> entity;
    bool destroyIfNoEntity = false;
    float curSize = 0.f;
    int curSpreadCount = 0;
    bool isActive = false;

private:
    bool isRemoved = false;
};

} // namespace game
