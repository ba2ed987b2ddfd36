#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class MeshRenderer;
class Node;
class Object;
} // namespace engine

namespace game {

class PoolDeactivateIn;

// The small 3D radar: a miniature of the field around its centre, world distances divided by `size`.
// Every registered unit has a blip on it, the hull and the camera each have a pointer, and the radar
// rings pulse under `radarCircle`.
class Radar : public engine::Component {
public:
    // How far out a new blip starts, in the camera's heading, before it eases to its place.
    static constexpr float kBlipEntry = 100.f;

    void OnCreate() override;
    void OnStart() override;
    void OnLateUpdate() override;

    // A blip for a unit; returns the blip's node.
    engine::Node* AddEnemy(engine::Node* unit);
    // Gives a blip back to its pool; one that is not on the radar is ignored.
    void DeleteEnemy(engine::Node* blip);
    // A world point in radar space: the centre + (p - centre) / size.
    glm::vec3 ToIndicatePos(glm::vec3 worldPoint);
    // Shows or hides the radar.
    void Set(bool flag);

    // ---- Template values ----
    engine::Ref<engine::Node> t;
    engine::Ref<engine::Object> go;
    int size = 30;
    engine::Ref<engine::Node> userIndicate;
    engine::Ref<engine::Node> radarRange;
    engine::Ref<engine::Node> radarCircle;
    // ---- State, index-aligned ----
    std::vector<engine::Ref<engine::Node>> enemy;
    std::vector<engine::Ref<engine::MeshRenderer>> render;
    std::vector<engine::Ref<PoolDeactivateIn>> pool;
};

} // namespace game
