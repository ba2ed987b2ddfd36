/*
 * Passes two pad references from component data to the current manager once, at creation.
 */
#include "game/core/manager/GUIManager.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"
#include "game/player/Pad.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(GUIManager,
                            [](GUIManager& c, FieldReader& f) { f("dpad", c.dpad)("rpad", c.rpad); });

void GUIManager::OnCreate() {
    Manager* mgr = Manager::m.Get();
    if (!mgr) return;
    // An unset reference also replaces what the manager held.
    mgr->dpad = dpad;
    mgr->rpad = rpad;
}

} // namespace game
