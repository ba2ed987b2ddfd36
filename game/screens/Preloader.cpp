/*
 * Asks the manager for each screen in turn while the next scene is held back, spreading the work
 * over timed steps. The waits add up to 0.35 + 0.4 + 16 × 0.2 = 3.95 seconds, so the hold lasts at
 * least about that long.
 */
#include "game/screens/Preloader.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(Preloader);

void Preloader::OnStart() {
    StartRoutine(Process());
}

engine::Routine Preloader::Process() {
    // Taken before the first wait, so that a background load finishing early cannot switch scenes
    // while screens are still being made.
    engine::World::SetLoadHold(true);
    co_await engine::Seconds(0.35f);
    co_await engine::Seconds(0.4f);

    // One screen per step, so that no single frame pays for them all and none is made in play.
    Manager::GetCanvasComplete();
    co_await engine::Seconds(kStepSeconds);
    Manager::GetCanvasCredit();
    co_await engine::Seconds(kStepSeconds);
    Manager::GetCanvasHelp();
    co_await engine::Seconds(kStepSeconds);
    Manager::GetCanvasLeaderboard();
    co_await engine::Seconds(kStepSeconds);
    Manager::GetCanvasLevel();
    co_await engine::Seconds(kStepSeconds);
    Manager::GetCanvasMenu();
    co_await engine::Seconds(kStepSeconds);
    Manager::GetCanvasPause();
    co_await engine::Seconds(kStepSeconds);
    Manager::GetCanvasPlay();
    co_await engine::Seconds(kStepSeconds);
    Manager::GetCanvasResult();
    co_await engine::Seconds(kStepSeconds);
    Manager::GetCanvasRetry();
    co_await engine::Seconds(kStepSeconds);
    Manager::GetCanvasSetting();
    co_await engine::Seconds(kStepSeconds);
    Manager::GetCanvasSideNotice();
    Manager::GetCanvasSideWarning();
    Manager::GetCanvasSideHullNotify();
    co_await engine::Seconds(kStepSeconds);
    Manager::GetCanvasSubmit();
    co_await engine::Seconds(kStepSeconds);
    Manager::GetCanvasUpgrade();
    co_await engine::Seconds(kStepSeconds);
    Manager::GetCanvasSoundtrack();
    co_await engine::Seconds(kStepSeconds);

    // Done while the hold is still on, so the screens are hidden before the new scene can take
    // over.
    Manager::SetAllCanvas(false, true);
    co_await engine::Seconds(kStepSeconds);

    // The hold is released only here in this routine, so any early exit added above must release
    // it too, or the loaded scene stays waiting.
    engine::World::SetLoadHold(false);
    engine::Log::Write("preloaded");
}

} // namespace game
