#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

enum class LightType : uint8_t { Directional, Point };

// A directional light shines along its node's forward axis (Euler (90, 0, 0) points straight down)
// and is the only kind that casts shadows. Point lights (a muzzle flash) light what is within range.
class Light : public Component {
public:
    ~Light() override;
    void OnCreate() override;
    void OnDestroy() override;

    LightType type = LightType::Directional;
    glm::vec4 color{1.f};
    float intensity = 1.f;
    float range = 10.f; // point lights
    bool hasShadows = true;

    // The light that lights the scene from afar: the first enabled directional light on an active
    // object, one that casts shadows before one that does not.
    static Light* Sun();

private:
    friend class Renderer;
    int32_t renderSlot = -1;
};

} // namespace engine
