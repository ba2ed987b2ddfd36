#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Image;
class Node;
class Object;
} // namespace engine

namespace game {

class Entity;

// One arrow of the side-warning panel, turned to point from the tank towards its unit.
class SideWarningArrow : public engine::Component {
public:
    void Init(Entity* tracked, engine::Object* arrowObject, engine::Node* arrowNode);
    void Set(bool flag);
    void Process();
    // 180 minus the camera's whole-degree turn to the unit; 0 without a unit.
    int AngleFromUser() const;
    void Destroy();

    engine::Ref<engine::Node> t;
    engine::Ref<engine::Object> go;
    engine::Ref<Entity> entity;
    bool flag = false;
    // ---- Template value ----
    engine::Ref<engine::Image> image;
};

} // namespace game
