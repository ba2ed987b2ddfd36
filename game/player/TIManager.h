#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/player/TIOnscreenType.h"

namespace engine {
class Camera;
class Node;
} // namespace engine

namespace game {

class Entity;
class TIEntity;

// Creates and hands out the on-screen markers.
class TIManager : public engine::Component {
public:
    // Makes the scene's marker manager, drawing over the given player camera.
    static void Init(engine::Camera* camera);
    // Reuses the marker in `indicator` when it is live, else makes one and stores it there; the
    // marker follows `holder`, looks like `type` and belongs to `entity` (or to nobody).
    static void SetIndicator(engine::Ref<TIEntity>& indicator, engine::Node* holder, TIOnscreenType type,
                             Entity* entity);
};

} // namespace game
