#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/render/Camera.h"

namespace engine {
class Texture;
}

namespace game {

// The scope: a second camera drawn in a rectangle over the main view. While the player may steer and
// an enemy stands within 20 degrees of the view's heading it opens like a shutter from its middle
// line; otherwise it closes back to a thin line and its camera goes off. Over the open scope the GUI
// pass draws a border, an overlay tinted like the HUD's crosshair and a flickering flare.
class ZoomCamera : public engine::Component {
public:
    void OnCreate() override;
    void OnUpdate() override;
    void OnGui() override;

    // The cone, in whole degrees either side of the view's heading, in which an enemy opens the scope.
    static constexpr int kLockAngle = 20;
    static constexpr float kCheckInterval = 0.1f;

    // ---- Template values ----
    engine::Ref<engine::Camera> cam;
    // Drawn around the scope.
    std::shared_ptr<engine::Texture> bg;
    // Drawn over the scope, tinted with the crosshair's colour.
    std::shared_ptr<engine::Texture> bg2;
    std::shared_ptr<engine::Texture> flare;
    // Opening and closing rate: the fraction of the remaining gap closed per second.
    float showSpeed = 10.f;
    // The border is the screen width divided by this (whole numbers); above 0, checked at load.
    int bgBorderPercent = 160;

    // ---- State ----
    // The scope should be open; refreshed every 0.1 s.
    bool isActive = false;
    // The camera's viewport as the template gave it (0..1, origin bottom left): x, y, width, height.
    glm::vec4 initialViewRect{0.f};
    // The height of the closed scope.
    float minViewHeight = 0.0025f;
    glm::vec4 flareCol{0.f};

private:
    engine::Routine CheckRoutine();
    // An enemy stands in the cone ahead of the view.
    static bool HasTargetAhead();
};

} // namespace game
