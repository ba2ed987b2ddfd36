/*
 * Shows and hides the credits through an attached CanvasEntity, and picks what closing them leads
 * to from the current scene.
 */
#include "game/screens/CanvasCredit.h"

#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/UiHandlers.h"
#include "game/core/manager/Manager.h"
#include "game/screens/CanvasEntity.h"
#include "game/screens/CanvasMenu.h"
#include "game/screens/ScreenToggle.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CanvasCredit);

namespace {
const bool kHandlersRegistered = engine::UiHandlers::Register("CanvasCredit.Exit", &CanvasCredit::Exit);
} // namespace

void CanvasCredit::OnCreate() {
    (void)kHandlersRegistered;
    entity = CanvasEntity::AttachScreen(*this, [this](bool flag) { Set(flag); });
}

void CanvasCredit::Set(bool flag) {
    // The check covers showing only, so Exit can hide the credits whatever it says.
    if (flag && !Manager::CanShowNormalCanvas()) return;
    if (CanvasEntity* e = entity.Get()) e->Activate(flag);
}

void CanvasCredit::Exit() {
    // When neither test holds, the click does nothing and the credits stay as they are.
    if (Manager::IsEnding())
        Set(false);
    else if (Manager::IsMenu())
        ToggleCanvasMenu();
}

void CanvasCredit::ToggleCanvasMenu() {
    Set(false);
    ToggleScreen(Manager::GetCanvasMenu());
}

} // namespace game
