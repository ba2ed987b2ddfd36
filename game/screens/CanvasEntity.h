#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class CanvasAnimator;
}

namespace game {

// The show-and-hide behaviour every screen shares. It sits beside the screen's own component on the
// screen's root and drives the animator's "Show" bool; at the end of the hide clip (an event bound to
// OnAnimEnd) it takes the screen out of the scene graph.
//
//   hidden:  flag false, object inactive (side panels: active), "Show" false
//   showing: flag true,  object active, "Show" true
//   hiding:  flag false, object active until the end of the hide clip, "Show" false
class CanvasEntity : public engine::Component {
public:
    using SetDelegate = std::function<void(bool flag)>;
    using SetDelegateType = std::function<void(bool flag, int type)>;
    using OnAnimEndDelegate = std::function<void()>;

    // Shown or being shown; false while hidden or hiding.
    bool flag = false;
    // The object stays active after the hide clip (the side panels set it on creation).
    bool keepActiveAfterAnimEnd = false;
    // The screen's animator, looked up on the same object on creation.
    engine::Ref<engine::CanvasAnimator> anim;
    // The screen's show/hide handler; empty on the help screen, which installs setDelegateType.
    SetDelegate setDelegate;
    SetDelegateType setDelegateType;
    // Run at the end of the hide clip before the object goes inactive (side panels only).
    OnAnimEndDelegate onAnimEnd;

    void OnCreate() override;

    void Activate(bool flag);
    // Hides the screen at once, without its hide animation.
    void ForceDeactivate();
    // The end-of-hide-clip event.
    void OnAnimEnd();

    // What every screen component does on creation: it keeps its object across scene loads and
    // installs `handler` as its screen's show/hide handler. Returns the screen's CanvasEntity.
    static CanvasEntity* AttachScreen(engine::Component& screen, SetDelegate handler);
};

} // namespace game
