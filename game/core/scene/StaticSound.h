#pragma once

#include "engine/core/Component.h"

namespace game {

// A sound that plays on across scene loads, at the effects volume.
class StaticSound : public engine::Component {
public:
    void OnCreate() override;
};

} // namespace game
