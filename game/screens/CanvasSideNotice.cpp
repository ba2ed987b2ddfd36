#include "game/screens/CanvasSideNotice.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"
#include "game/screens/CanvasEntity.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CanvasSideNotice);

void CanvasSideNotice::OnCreate() {
    entity = CanvasEntity::AttachScreen(*this, [this](bool flag) { Set(flag); });
    // Side panels stay active when hidden; their routines run for the whole run.
    if (entity) entity->keepActiveAfterAnimEnd = true;
    // not built yet: the rest of this screen's set-up.
}

void CanvasSideNotice::Set(bool flag) {
    if (flag && !Manager::CanShowNormalCanvas()) return;
    if (CanvasEntity* e = entity.Get()) e->Activate(flag);
    // not built yet: what this screen shows and cleans up.
}

void CanvasSideNotice::Init(float, const std::string&, const std::string&, FollowUp) {
    // not built yet
}

} // namespace game
