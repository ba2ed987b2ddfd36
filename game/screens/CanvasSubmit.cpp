#include "game/screens/CanvasSubmit.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"
#include "game/screens/CanvasEntity.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CanvasSubmit);

void CanvasSubmit::OnCreate() {
    entity = CanvasEntity::AttachScreen(*this, [this](bool flag) { Set(flag); });
    // not built yet: the rest of this screen's set-up.
}

void CanvasSubmit::Set(bool flag) {
    if (flag && !Manager::CanShowNormalCanvas()) return;
    if (CanvasEntity* e = entity.Get()) e->Activate(flag);
    // not built yet: what this screen shows and cleans up.
}

} // namespace game
