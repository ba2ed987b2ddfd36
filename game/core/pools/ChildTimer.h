#pragma once

#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace engine {
class FieldReader;
}

namespace game {

// A child of a pooled object that is switched off a while after each spawn.
struct ChildTimer {
    engine::Ref<engine::Object> go;
    // Seconds after the spawn.
    float second = 0.f;
};

// Data form: { "go": "Flash", "second": 0.5 }, the child by its path in the pooled template.
void ReadFields(ChildTimer& record, engine::FieldReader& f);

} // namespace game
