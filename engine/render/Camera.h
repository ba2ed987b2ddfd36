#pragma once

#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

class RenderTexture;

// A view into the world from its node: +Z of the node looks into the screen, +X is screen right.
// Cameras draw in ascending depth; each clears its own viewport (colour and depth, or depth only)
// and draws the layers in its culling mask.
class Camera : public Component {
public:
    enum class ClearMode : uint8_t { Color, DepthOnly };

    struct Bloom {
        bool isEnabled = false;
        float threshold = 0.75f; // brightness above which a pixel glows
        float intensity = 0.8f;
    };
    struct Blur {
        bool isEnabled = false;
        float strength = 1.f; // 1 = the pause-screen blur
    };
    struct Ray {
        glm::vec3 origin{0.f};
        glm::vec3 direction{0.f, 0.f, 1.f};
    };

    ~Camera() override;
    void OnCreate() override;
    void OnDestroy() override;

    bool isOrthographic = false;
    float fieldOfView = 60.f;     // vertical, degrees
    float orthographicSize = 5.f; // half the view's height in world units
    float nearClip = 0.3f;
    float farClip = 1000.f;
    float depth = 0.f;
    uint32_t cullingMask = 0xffffffffu; // bit n shows layer n
    ClearMode clearMode = ClearMode::Color;
    glm::vec4 backgroundColor{0.19f, 0.3f, 0.47f, 1.f};
    // x, y, width, height in 0..1 of the target, origin bottom left.
    glm::vec4 rect{0.f, 0.f, 1.f, 1.f};
    // Null draws to the screen.
    std::shared_ptr<RenderTexture> targetTexture;
    // The scene's player camera, as marked in its data.
    bool isMain = false;
    bool receivesShadows = true;
    Bloom bloom;
    Blur blur;

    bool ShowsLayer(int layer) const { return layer >= 0 && layer < 32 && (cullingMask >> layer) & 1u; }
    // The size of what the camera draws into: its target texture, else the screen.
    glm::ivec2 TargetSize() const;
    // The viewport in pixels of the target, origin bottom left: x, y, width, height.
    glm::ivec4 PixelRect() const;
    float Aspect() const;

    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix() const;

    // x and y from 0 to 1 across the viewport (origin bottom left), z the distance in front of the
    // camera along its forward axis.
    glm::vec3 WorldToViewportPoint(glm::vec3 world) const;
    // The inverse: the world point at viewport (x, y) and distance z in front of the camera.
    glm::vec3 ViewportToWorldPoint(glm::vec3 viewport) const;
    // Pixels of the target, origin bottom left, z the distance.
    glm::vec3 WorldToScreenPoint(glm::vec3 world) const;
    glm::vec3 ScreenToWorldPoint(glm::vec3 screen) const;
    // From the near plane through the pixel (origin bottom left), direction normalised.
    Ray ScreenPointToRay(glm::vec2 screen) const;
    Ray ViewportPointToRay(glm::vec2 viewport) const;

    // Draws this camera now into its target texture; nothing when it has none.
    void Render();

    // The enabled camera on an active object marked main (or tagged "MainCamera"), lowest depth first.
    static Camera* Main();

private:
    friend class Renderer;
    // What projecting a point needs, kept while the node holds still and the fields and the target's
    // size stay as they were: the markers and the bot project hundreds of points a frame.
    struct Projection {
        bool isSet = false;
        uint64_t nodeVersion = 0;
        glm::ivec2 targetSize{0};
        glm::vec4 rect{0.f};
        float fieldOfView = 0.f;
        float orthographicSize = 0.f;
        float nearClip = 0.f;
        float farClip = 0.f;
        bool isOrthographic = false;
        // The right axis is worked out only when a point goes back into the world.
        bool isRightSet = false;
        glm::mat4 view{1.f};
        glm::mat4 projection{1.f};
        float aspect = 1.f;
        float tanHalf = 1.f;
        glm::vec3 position{0.f}, right{1.f, 0.f, 0.f}, up{0.f, 1.f, 0.f}, forward{0.f, 0.f, 1.f};
    };
    const Projection& CurrentProjection() const;

    int32_t renderSlot = -1;
    mutable Projection projected;
};

} // namespace engine
