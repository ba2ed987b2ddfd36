#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Object;
class ParticleSystem;
} // namespace engine

namespace game {

// Stops an emitter after a while, then removes an object after another while.
class ParticleDestroyIn : public engine::Component {
public:
    void OnStart() override;

    engine::Ref<engine::Object> go;
    engine::Ref<engine::ParticleSystem> particle;
    int stopEmitIn = 1;
    int destroyIn = 2;

private:
    engine::Routine Process();
};

} // namespace game
