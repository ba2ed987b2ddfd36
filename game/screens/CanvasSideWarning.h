#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class CanvasEntity;
class Entity;

// The side panel that warns of dangerous units closing in.
class CanvasSideWarning : public engine::Component {
public:
    engine::Ref<CanvasEntity> entity;

    void OnCreate() override;

    void Set(bool flag);
    // Starts and stops tracking a unit with a warning arrow.
    void Add(Entity* unit);
    void Remove(Entity* unit);
};

} // namespace game
