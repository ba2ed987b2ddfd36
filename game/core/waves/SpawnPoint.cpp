#include "game/core/waves/SpawnPoint.h"

#include "game/core/manager/Manager.h"

namespace game {

SpawnPoint::SpawnPoint(bool isGroup_, int groupNum_, int rangeFromUser_)
    : isGroup(isGroup_), groupNum(groupNum_), rangeFromUser(rangeFromUser_) {
    // Without a scene manager there is no tank to measure from: the record keeps the origin.
    if (const Manager* mgr = Manager::m.Get()) point = mgr->GetSpawnPosFromUser(rangeFromUser);
}

} // namespace game
