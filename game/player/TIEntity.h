#pragma once

#include "engine/core/Component.h"

namespace game {

// An on-screen marker that follows a unit, a weak spot or a missile.
class TIEntity : public engine::Component {
public:
    void Set(bool flag);
};

} // namespace game
