#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace game {

// Loads `nextScene` behind a fade `delay` seconds after its scene starts.
class LoadSceneDelaySimple : public engine::Component {
public:
    std::string nextScene;
    float delay = 0.f;

    void OnStart() override;

private:
    engine::Routine Process();
};

} // namespace game
