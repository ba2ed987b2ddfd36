#pragma once

#include <glm/glm.hpp>

namespace engine {

// Scene-wide lighting: the ambient sky colour and the global shadow switch. Bloom and blur belong
// to a camera (Camera::bloom, Camera::blur). A test reset restores the defaults.
class RenderSettings {
public:
    static glm::vec4 AmbientColor() { return ambient; }
    static void SetAmbientColor(glm::vec4 c) { ambient = c; }
    static bool AreShadowsEnabled() { return areShadowsEnabled; }
    static void SetShadowsEnabled(bool on) { areShadowsEnabled = on; }
    // Edge of the square shadow map, in texels. 1024 over the default distance gives texels of about
    // 15 cm; software GL (CI) pays for every doubling with several milliseconds.
    static int ShadowResolution() { return shadowResolution; }
    static void SetShadowResolution(int texels);
    // How far in front of the player camera shadows reach, in metres.
    static float ShadowDistance() { return shadowDistance; }
    static void SetShadowDistance(float metres);
    static void Reset();

private:
    static inline glm::vec4 ambient{0.45f, 0.45f, 0.5f, 1.f};
    static inline bool areShadowsEnabled = true;
    static inline int shadowResolution = 1024;
    static inline float shadowDistance = 60.f;
};

} // namespace engine
