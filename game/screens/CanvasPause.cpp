/*
 * Shows the pause screen and leads from it to the game, the settings or the menu scene. Pausing
 * itself is the manager's part: CanvasPlay shows this screen according to what Manager::Pause
 * returned, and BackToGame lifts the pause before it hides the screen.
 */
#include "game/screens/CanvasPause.h"

#include "engine/resources/ComponentRegistry.h"
#include "engine/ui/Text.h"
#include "engine/resources/UiHandlers.h"
#include "game/core/manager/Manager.h"
#include "game/screens/CanvasEntity.h"
#include "game/screens/CanvasSetting.h"
#include "game/screens/ScreenToggle.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CanvasPause, [](CanvasPause& c, FieldReader& f) { f("textLevel", c.textLevel); });

namespace {
using engine::UiHandlers;
const bool kHandlersRegistered =
    UiHandlers::Register("CanvasPause.BackToGame", &CanvasPause::BackToGame) &&
    UiHandlers::Register("CanvasPause.ToggleCanvasSetting", &CanvasPause::ToggleCanvasSetting) &&
    UiHandlers::Register("CanvasPause.ExitToMenu", &CanvasPause::ExitToMenu);
} // namespace

void CanvasPause::OnCreate() {
    (void)kHandlersRegistered;
    entity = CanvasEntity::AttachScreen(*this, [this](bool flag) { Set(flag); });
}

void CanvasPause::Set(bool flag) {
    if (flag && !Manager::CanShowNormalCanvas()) return;
    if (CanvasEntity* e = entity.Get()) e->Activate(flag);
    // The settings open while this screen stays up, so they have to go down with it; otherwise
    // they could be left over the running game.
    if (!flag)
        if (CanvasSetting* setting = Manager::GetCanvasSetting()) setting->Set(false);
    Manager::GetCustomCursor();
}

void CanvasPause::BackToGame() {
    if (Manager* manager = Manager::m.Get()) manager->Pause(false);
    Set(false);
}

void CanvasPause::ToggleCanvasSetting() {
    ToggleScreen(Manager::GetCanvasSetting());
}

void CanvasPause::ExitToMenu() {
    Manager::LoadScene("Menu", 2);
}

} // namespace game
