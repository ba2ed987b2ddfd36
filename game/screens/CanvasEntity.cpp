#include "game/screens/CanvasEntity.h"

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/UiHandlers.h"
#include "engine/ui/CanvasAnimator.h"
#include "engine/ui/CanvasGroup.h"

namespace game {

namespace {
constexpr std::string_view kShow = "Show";
}

IRONHULL_REGISTER_COMPONENT(CanvasEntity, [](CanvasEntity& c, FieldReader& f) {
    f("keepActiveAfterAnimEnd", c.keepActiveAfterAnimEnd);
});

static const bool kHandlersRegistered =
    engine::UiHandlers::Register("CanvasEntity.OnAnimEnd", &CanvasEntity::OnAnimEnd);

void CanvasEntity::OnCreate() {
    (void)kHandlersRegistered;
    anim = GetComponent<engine::CanvasAnimator>();
}

void CanvasEntity::Activate(bool value) {
    flag = value;
    engine::Object& object = GetObject();
    if (value) object.SetActive(true);
    // A screen on its way out takes no more touches: during its hide clip it may still lie over the
    // screen that replaces it.
    if (engine::CanvasGroup* group = GetComponent<engine::CanvasGroup>()) group->interactable = value;
    engine::CanvasAnimator* animator = anim.Get();
    if (animator) animator->SetBool(kShow, value);
    // From the animator's entry state no hide clip will play (the screen has not begun to show), so
    // the end of the hide comes at once; otherwise a screen made outside the preloader and hidden
    // before its first frame would stay up, unseen but taking touches.
    if (!value && !keepActiveAfterAnimEnd && object.ActiveInHierarchy() &&
        (!animator || animator->CurrentState() == engine::CanvasAnimator::State::Idle))
        OnAnimEnd();
}

void CanvasEntity::ForceDeactivate() {
    flag = false;
    // Hidden means "Show" is off too, so a side panel forced down does not stay visibly up.
    if (engine::CanvasAnimator* animator = anim.Get()) animator->SetBool(kShow, false);
    OnAnimEnd();
}

void CanvasEntity::OnAnimEnd() {
    // Shown again before the hide clip ended: the screen stays.
    if (flag) return;
    if (onAnimEnd) onAnimEnd();
    if (!keepActiveAfterAnimEnd) GetObject().SetActive(false);
}

CanvasEntity* CanvasEntity::AttachScreen(engine::Component& screen, SetDelegate handler) {
    engine::World::Keep(&screen.GetObject());
    CanvasEntity* entity = screen.GetComponent<CanvasEntity>();
    if (entity) entity->setDelegate = std::move(handler);
    return entity;
}

} // namespace game
