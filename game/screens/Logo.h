#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace game {

// The boot scene's logo: after `delay` seconds it starts the load of `nextScene` behind the second
// loading screen and creates the preloader, once.
class Logo : public engine::Component {
public:
    std::string nextScene;
    float delay = 0.f;

    void OnStart() override;

private:
    engine::Routine Process();
};

} // namespace game
