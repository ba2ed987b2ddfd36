#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/input/Touch.h"

namespace engine {
class FieldReader;
class GuiTexture;
class Texture;
} // namespace engine

namespace game {

// One of a stick's two drawings: the base ring where the touch began, or the knob under the finger.
struct PadAnchor {
    // GUI pixels, origin at the top left: x, y, width, height.
    glm::vec4 rect{0.f};
    // The current opacity; it fades towards maxAlpha while a finger is followed, and to 0 after.
    float alpha = 0.f;
    std::shared_ptr<engine::Texture> texture;
    float maxAlpha = 1.f;
    glm::vec4 color{1.f};
};
void ReadFields(PadAnchor& a, engine::FieldReader& f);

// A touch stick (movement or look). It catches a touch that begins on its touch area while the player
// may steer and follows that finger until it lifts; a finger that came down elsewhere is never caught,
// even when it slides onto the area. It draws the base where the touch began and the knob within a
// fixed travel of it. Sizes in data are for screens narrower than 960 pixels and double on wider ones.
class Pad : public engine::Component {
public:
    void OnCreate() override;
    void OnUpdate() override;
    void OnGui() override;

    // 2 on screens at least 960 pixels wide, else 1.
    static float ScaleFactor();
    // How far the knob may leave the base, pixels: 30, scaled.
    static float KnobTravel();

    // The stick's offset from where the touch began: screen right as world x, screen up as world z;
    // not normalised.
    glm::vec3 GetDirection() const {
        const glm::vec2 d = position - initialTouchPos;
        return {d.x, 0.f, d.y};
    }

    // ---- Template values ----
    // The touch area (its pixel rectangle) and the object whose name the GUI hit test reports for it.
    engine::Ref<engine::GuiTexture> gui;
    engine::Ref<engine::Object> go;
    // The base ring and the knob.
    PadAnchor anchor;
    PadAnchor anchor2;
    // The width (x) and height (y) of both drawings in pixels, before scaling; the knob's texture
    // draws its knob smaller inside that square.
    glm::vec2 size{60.f, 60.f};

    // ---- Tracking ----
    // The finger followed, or -1.
    int fingerId = -1;
    // A followed finger is down this frame. Read by the camera.
    bool isActive = false;
    // The followed finger was among this frame's touches.
    bool latching = false;
    // The last touch examined this frame (the followed finger's when one was found). Read by the
    // camera.
    engine::Touch touch;
    // Where the followed touch began, in pixels from the bottom left. Read by the camera.
    glm::vec2 initialTouchPos{0.f};
    // The followed finger's current position.
    glm::vec2 position{0.f};

private:
    void LetGo();
    bool IsOnThisPad(glm::vec2 screenPoint) const;
};

} // namespace game
