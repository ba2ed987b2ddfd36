/*
 * Shows and hides one screen through its CanvasEntity: a show is dropped while the manager allows
 * no normal canvas, a hide skips that check.
 */
#include "game/screens/CanvasEnding.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"
#include "game/screens/CanvasEntity.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CanvasEnding);

void CanvasEnding::OnCreate() {
    entity = CanvasEntity::AttachScreen(*this, [this](bool flag) { Set(flag); });
}

void CanvasEnding::Set(bool flag) {
    if (flag && !Manager::CanShowNormalCanvas()) return;
    if (CanvasEntity* e = entity.Get()) e->Activate(flag);
}

} // namespace game
