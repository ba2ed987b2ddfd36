/*
 * Opens the help on one page and hides the others. Set passes the show or hide on to the
 * CanvasEntity, then switches the pages to match. The close button goes through the same Set and
 * then toggles the menu screen, but only while the manager reports the menu.
 */
#include "game/screens/CanvasHelp.h"

#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/UiHandlers.h"
#include "game/core/manager/Manager.h"
#include "game/screens/CanvasEntity.h"
#include "game/screens/CanvasMenu.h"
#include "game/screens/ScreenToggle.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CanvasHelp, [](CanvasHelp& c, FieldReader& f) { f("content", c.content); });

namespace {
const bool kHandlersRegistered =
    engine::UiHandlers::Register("CanvasHelp.ToggleCanvasMenu", &CanvasHelp::ToggleCanvasMenu);
} // namespace

void CanvasHelp::OnCreate() {
    (void)kHandlersRegistered;
    // The paged handler only: the all-screens call hides this screen on its first page.
    engine::World::Keep(&GetObject());
    entity = GetComponent<CanvasEntity>();
    if (CanvasEntity* e = entity.Get()) e->setDelegateType = [this](bool flag, int type) { Set(flag, type); };
}

void CanvasHelp::Set(bool flag, int type) {
    if (flag && !Manager::CanShowNormalCanvas()) return;
    if (CanvasEntity* e = entity.Get()) e->Activate(flag);
    // Pages go off on a hide as well: with three pages, showing type 1 ends with only content[1]
    // active, and hiding ends with none.
    for (const engine::Ref<engine::Object>& page : content)
        if (engine::Object* o = page.Get()) o->SetActive(false);
    // A page number outside the pages shows none of them.
    if (flag && type >= 0 && static_cast<size_t>(type) < content.size())
        if (engine::Object* o = content[type].Get()) o->SetActive(true);
}

void CanvasHelp::ToggleCanvasMenu() {
    Set(false, 0);
    if (Manager::IsMenu()) ToggleScreen(Manager::GetCanvasMenu());
}

} // namespace game
