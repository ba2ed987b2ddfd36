#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace game {

// Switches the object's clip player on after a delay.
class PlayAnimIn : public engine::Component {
public:
    void OnStart() override;

    float second = 0.f;

private:
    engine::Routine Process();
};

} // namespace game
