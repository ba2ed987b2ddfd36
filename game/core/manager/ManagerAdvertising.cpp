#include "game/core/manager/Manager.h"

#include "engine/core/Statics.h"

namespace game {

namespace {

const bool kStaticsRegistered = (engine::Statics::OnReset([] { Manager::adRequestedCount = 0; }), true);

} // namespace

void Manager::InitAd() {
    (void)kStaticsRegistered;
    // not built yet
}

void Manager::RequestAdCountDelayed(int delay) {
    ++adRequestedCount;
    if (adRequestedCount < 3) return;
    adRequestedCount = 0;
    StartRoutine(ShowAdDelayed(delay));
}

engine::Routine Manager::ShowAdDelayed(int delay) {
    co_await engine::Seconds(static_cast<float>(delay));
    // not built yet: showing the video through the advertising service.
}

} // namespace game
