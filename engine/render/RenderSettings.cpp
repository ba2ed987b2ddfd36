#include "engine/render/RenderSettings.h"

#include <algorithm>

#include "engine/core/Statics.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneData.h"

namespace engine {

namespace {
[[maybe_unused]] const bool kResetRegistered = [] {
    Statics::OnReset([] { RenderSettings::Reset(); });
    // Every scene sets its own ambient light, so one scene's lighting never leaks into the next.
    Resources::OnSceneSettings(
        [](const SceneData& scene) { RenderSettings::SetAmbientColor(scene.ambientColor); });
    return true;
}();
} // namespace

void RenderSettings::SetShadowResolution(int texels) {
    shadowResolution = std::clamp(texels, 64, 8192);
}

void RenderSettings::SetShadowDistance(float metres) {
    shadowDistance = std::max(metres, 1.f);
}

void RenderSettings::Reset() {
    ambient = {0.45f, 0.45f, 0.5f, 1.f};
    areShadowsEnabled = true;
    shadowResolution = 1024;
    shadowDistance = 60.f;
}

} // namespace engine
