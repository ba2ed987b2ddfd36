#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace game {

// The scene loader. Its object exists only while a load is under way (it goes with the old scene),
// which is what Manager::IsLoadingScene asks.
class LoadScene : public engine::Component {
public:
    // The fade that covers the screen before a load, and uncovers the loading screen or the new scene.
    static constexpr float kFadeSeconds = 0.35f;
    // The first loading-screen template is "Canvas/Canvas Loader 1".
    static constexpr const char* kLoaderPathPrefix = "Canvas/Canvas Loader ";

    // Behind a fade, the scene switched at once once the screen is covered.
    void Init(const std::string& scene);
    // Behind loading screen `type`, the scene loaded in the background.
    void Init(const std::string& scene, int type);

private:
    engine::Routine DirectLoad(std::string scene);
    engine::Routine TypedLoad(std::string scene, int type);
};

} // namespace game
