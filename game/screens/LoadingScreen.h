#pragma once

#include <string>

#include "engine/core/Component.h"

namespace game {

// The loader inside a loading-screen template ("Canvas/Canvas Loader 1" and "2"): it loads a scene in
// the background and lets it take over once it has been up for `minDisplaySeconds` and the
// preloader's hold is off. The loading screen goes with the old scene.
class LoadingScreen : public engine::Component {
public:
    // Real seconds the loading screen stays up at least, so the fade has uncovered it first.
    float minDisplaySeconds = 0.35f;

    void Load(const std::string& scene);
};

} // namespace game
