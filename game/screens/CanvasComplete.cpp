/*
 * Shows and hides a screen through the CanvasEntity it attaches to, which is given Set as its
 * callback; the registered Close handler takes the same path.
 */
#include "game/screens/CanvasComplete.h"

#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/UiHandlers.h"
#include "game/core/manager/Manager.h"
#include "game/screens/CanvasEntity.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CanvasComplete);

namespace {
const bool kHandlersRegistered = engine::UiHandlers::Register("CanvasComplete.Close", &CanvasComplete::Close);
} // namespace

void CanvasComplete::OnCreate() {
    (void)kHandlersRegistered;
    entity = CanvasEntity::AttachScreen(*this, [this](bool flag) { Set(flag); });
}

void CanvasComplete::Set(bool flag) {
    // Only showing can be refused, so a screen can still be closed at such times.
    if (flag && !Manager::CanShowNormalCanvas()) return;
    if (CanvasEntity* e = entity.Get()) e->Activate(flag);
    Manager::GetCustomCursor();
}

void CanvasComplete::Close() {
    Set(false);
}

} // namespace game
