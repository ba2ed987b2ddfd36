#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace game {

// Creates every screen at boot, one step every 0.2 s, while it holds back the activation of the
// scene that loads behind the loading screen; then hides them all and lets the load go ahead.
class Preloader : public engine::Component {
public:
    static constexpr float kStepSeconds = 0.2f;

    void OnStart() override;

private:
    engine::Routine Process();
};

} // namespace game
