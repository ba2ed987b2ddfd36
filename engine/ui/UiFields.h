#pragma once

#include "engine/core/Component.h"
#include "engine/resources/FieldReader.h"

namespace engine {

// The `enabled` flag of a UI component as data sets it (default on).
inline void ReadEnabled(Component& c, FieldReader& f) {
    bool isEnabled = c.Enabled();
    f("enabled", isEnabled);
    if (!isEnabled) c.SetEnabled(false);
}

} // namespace engine
