#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/player/TIOnscreenType.h"

namespace engine {
class MeshRenderer;
class Node;
class Object;
} // namespace engine

namespace game {

class Entity;

// An on-screen marker that follows a unit, a weak spot or a missile. It lives on the overlay: each
// late frame it takes the viewport point of what it follows in the player camera and stands at the
// same viewport point of the overlay camera. Never destroyed by its users; a reused unit reuses it.
class TIEntity : public engine::Component {
public:
    // The avoid marker's spin and the priority ring's, degrees per second.
    static constexpr float kAvoidSpin = -500.f;
    static constexpr float kPrioritySpin = 1000.f;

    void OnCreate() override;
    void OnLateUpdate() override;

    // Shows (popping up, placed at once and listed) or hides (unlisted) the marker.
    void Set(bool flag);
    void SetPriority(bool flag);
    // Places the marker over its holder.
    void UpdatePosition();
    // The HUD arrow's turn towards the owner, in whole degrees: 180 straight ahead of the camera;
    // 0 without an owner.
    int AngleFromUser() const;

    engine::Ref<engine::Node> holder;
    TIOnscreenType type = TIOnscreenType::Normal;
    engine::Ref<Entity> entity;
    // The drawn quad: the first child.
    engine::Ref<engine::Node> plane;
    engine::Ref<engine::MeshRenderer> render;
    glm::vec3 initialPlaneScale{1.f};
    glm::quat initialPlaneRotation{1.f, 0.f, 0.f, 0.f};
    // Back to the look it was made with, for a marker taken again by a new holder.
    void Recycle();
    glm::vec3 screenPosPure{0.f};
    // ---- Template values ----
    engine::Ref<engine::Object> goPriority;
    int zoomInScale = 3;
    int zoomInSpeed = 8;
    // ---- State ----
    engine::Ref<engine::Node> tPriority;
    bool isNearTarget = false;

private:
    // The frame's step but for the settled, undrawn marker's.
    [[gnu::noinline]] void StepMarker();
    // The quad's scale came out unchanged at the last late frame, whose frame time this was.
    bool isZoomSettled = false;
    float zoomSettledDt = 0.f;
};

} // namespace game
