#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class Pad;

// The holder of the on-screen touch sticks: on creation it hands them to the scene's manager. Every
// pad also writes itself into the manager when it is created, so the holder must be created after
// both pads (in its template it sits on a node after them) for its assignment to be the one that
// stands.
class GUIManager : public engine::Component {
public:
    void OnCreate() override;

    // The movement stick.
    engine::Ref<Pad> dpad;
    // The look stick.
    engine::Ref<Pad> rpad;
};

} // namespace game
