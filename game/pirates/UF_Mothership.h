#pragma once

#include "engine/core/Component.h"

namespace game {

// A pirate mothership that releases gunships.
class UF_Mothership : public engine::Component {
    // not built yet
};

} // namespace game
