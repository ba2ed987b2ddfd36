#include "game/screens/CanvasLevel.h"

#include "engine/core/Statics.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/UiHandlers.h"
#include "game/core/manager/Manager.h"
#include "game/screens/CanvasEntity.h"
#include "game/screens/CanvasMenu.h"
#include "game/screens/CustomCursor.h"
#include "game/screens/ScreenToggle.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CanvasLevel);

namespace {
using engine::UiHandlers;
const bool kRegistered =
    UiHandlers::Register("CanvasLevel.ToggleCanvasMenu", &CanvasLevel::ToggleCanvasMenu) &&
    UiHandlers::Register("CanvasLevel.LoadScene", &CanvasLevel::LoadScene) &&
    (engine::Statics::OnReset([] { CanvasLevel::sceneNameSet.reset(); }), true);
} // namespace

void CanvasLevel::OnCreate() {
    (void)kRegistered;
    entity = CanvasEntity::AttachScreen(*this, [this](bool flag) { Set(flag); });
}

void CanvasLevel::Set(bool flag) {
    if (flag && !Manager::CanShowNormalCanvas()) return;
    if (CanvasEntity* e = entity.Get()) e->Activate(flag);
}

void CanvasLevel::ToggleCanvasMenu() {
    Set(false);
    if (Manager::IsMenu()) ToggleScreen(Manager::GetCanvasMenu());
}

void CanvasLevel::LoadScene(float delay) {
    if (!sceneNameSet) return;
    Manager::GetCustomCursor();
    if (Manager* manager = Manager::m.Get()) manager->LoadScene("Level - " + *sceneNameSet, 1, delay);
    Set(false);
}

} // namespace game
