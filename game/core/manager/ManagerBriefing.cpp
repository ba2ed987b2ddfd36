#include "game/core/manager/Manager.h"

namespace game {

engine::Routine Manager::SetLevelBriefing() {
    // not built yet
    co_return;
}

void Manager::SetSideNoticeInfoOnEntityClass(EntityClass, bool) {
    // not built yet
}

} // namespace game
