#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"

namespace engine {
class ClipPlayer;
}

namespace game {

// The monowheel's animated model. The machine tells it to stand or to roll; it plays the clip of the
// same name on the model's clip player (a request for a clip the model does not have is dropped) and
// says whether the machine may fire: only while it stands. Late in every frame it keeps the model
// turned a quarter to the left of the machine, as the model was built.
class MonoWheel_Actions : public engine::Component {
public:
    void OnCreate() override;
    void OnLateUpdate() override;

    void Idle();
    void WheelMove();
    // Requests that the game's own logic does not make; the model's clips may.
    void Attack();
    void Walk();
    void Damage1();
    void Damage2();
    void Damage3();
    void Damage4();
    void Dead1();
    void Dead2();
    void Dead3();

    // ---- Fields, in declared order ----
    engine::Ref<engine::ClipPlayer> animator;
    engine::Ref<engine::Node> root;
    bool canShoot = false;

private:
    // The model's answer to one request: its clip of that name, once.
    void Set(std::string_view request);
};

} // namespace game
