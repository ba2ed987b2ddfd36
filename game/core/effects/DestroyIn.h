#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace game {

// Removes its object a while after its first frame.
class DestroyIn : public engine::Component {
public:
    void OnStart() override;

    float destroyTime = 5.f;

private:
    engine::Routine Process();
};

} // namespace game
