#pragma once

#include "engine/core/Component.h"

namespace game {

// Numbers its object among its like-named siblings ("Row" becomes "Row 3" beside "Row 1" and
// "Row 2"), then removes itself. It waits while its object is inactive.
class NameAppendIndex : public engine::Component {
public:
    void OnStart() override;
};

} // namespace game
