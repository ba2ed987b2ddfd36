/*
 * Gives access to the game's single-instance objects and screens, making each from its resource
 * template the first time it is asked for. The typed getters hand their static reference and
 * template path to GetOrCreate, which returns the held component or instantiates a new one and
 * stores it. The share service follows the same pattern by hand because it is held as a whole
 * object. The leaderboard client and the preloader are instantiated without a reference being
 * stored. A getter can return null when its template is missing, so callers must check.
 */
#include "game/core/manager/Manager.h"

#include "engine/core/Math.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/render/Light.h"
#include "engine/resources/Resources.h"
#include "game/core/manager/GUIManager.h"
#include "game/core/scene/Operator.h"
#include "game/core/pools/PoolManager.h"
#include "game/core/progress/ScoreCounter.h"
#include "game/player/Tank.h"
#include "game/screens/CanvasComplete.h"
#include "game/screens/CanvasCredit.h"
#include "game/screens/CanvasEnding.h"
#include "game/screens/CanvasHelp.h"
#include "game/screens/CanvasLeaderboard.h"
#include "game/screens/CanvasLevel.h"
#include "game/screens/CanvasMenu.h"
#include "game/screens/CanvasPause.h"
#include "game/screens/CanvasPlay.h"
#include "game/screens/CanvasResult.h"
#include "game/screens/CanvasRetry.h"
#include "game/screens/CanvasSetting.h"
#include "game/screens/CanvasSideHullNotify.h"
#include "game/screens/CanvasSideNotice.h"
#include "game/screens/CanvasSideWarning.h"
#include "game/screens/CanvasSoundtrack.h"
#include "game/screens/CanvasSubmit.h"
#include "game/screens/CanvasUpgrade.h"
#include "game/screens/CustomCursor.h"
#include "game/screens/LoadScene.h"

namespace game {

namespace {

// The reset is registered as a side effect of initialising this constant, and the comma expression
// then yields true. Once a reference has been cleared, the next call of its getter builds a new
// instance.
const bool kStaticsRegistered = (engine::Statics::OnReset([] {
                                     Manager::tank.Reset();
                                     Manager::pool.Reset();
                                     Manager::gui.Reset();
                                     Manager::scoreCounter.Reset();
                                     Manager::m_operator.Reset();
                                     Manager::customCursor.Reset();
                                     Manager::directionalLight.Reset();
                                     Manager::canvasPlay.Reset();
                                     Manager::canvasResult.Reset();
                                     Manager::canvasPause.Reset();
                                     Manager::canvasSetting.Reset();
                                     Manager::canvasUpgrade.Reset();
                                     Manager::canvasMenu.Reset();
                                     Manager::canvasEnding.Reset();
                                     Manager::canvasSoundtrack.Reset();
                                     Manager::canvasLevel.Reset();
                                     Manager::canvasHelp.Reset();
                                     Manager::canvasCredit.Reset();
                                     Manager::canvasRetry.Reset();
                                     Manager::canvasComplete.Reset();
                                     Manager::canvasLeaderboard.Reset();
                                     Manager::canvasSubmit.Reset();
                                     Manager::canvasSideNotice.Reset();
                                     Manager::canvasSideWarning.Reset();
                                     Manager::canvasSideHullNotify.Reset();
                                     Manager::shareService.Reset();
                                 }),
                                 true);

// The held object while it exists; otherwise a new one from the template. A missing template leaves
// the static empty, so every call asks again (the resources log the miss once).
template <class T>
T* GetOrCreate(engine::Ref<T>& held, const char* path, glm::quat rotation = engine::math::Identity()) {
    (void)kStaticsRegistered;
    // The reference reads as null once its object has been destroyed, so an instance that went
    // away is replaced on the next call without any notice from whoever destroyed it.
    if (T* existing = held.Get()) return existing;
    // T is deduced from the static passed in, so the type of the static decides which component is
    // sought on the new object. The object is placed at the origin.
    T* made = Manager::ComponentOf<T>(engine::Resources::Instantiate(path, glm::vec3(0.f), rotation));
    held = made;
    return made;
}

} // namespace

// Asking creates: a call made just to see whether a tank exists would bring one into the world.
// Code that only wants to look should read the static reference itself, as SetShadow does with
// directionalLight when shadows go off. The same holds for the getters below.
Tank* Manager::GetTank() {
    return GetOrCreate(tank, "Tank");
}
// PoolOf in the spawning code relies on this to make the pools on first use, and treats null as no
// pool to spawn from.
PoolManager* Manager::GetPool() {
    return GetOrCreate(pool, "Pool");
}
GUIManager* Manager::GetGUI() {
    return GetOrCreate(gui, "GUI");
}
ScoreCounter* Manager::GetScoreCounter() {
    return GetOrCreate(scoreCounter, "Score Counter");
}
Operator* Manager::GetOperator() {
    return GetOrCreate(m_operator, "Operator");
}
CustomCursor* Manager::GetCustomCursor() {
    return GetOrCreate(customCursor, "Custom Cursor");
}
game::LoadScene* Manager::GetSceneLoader() {
    return GetOrCreate(loader, "Scene Loader");
}
engine::Light* Manager::GetDirectionalLight() {
    // The one getter that passes a rotation, a quarter turn about the x axis; the others take the
    // identity default. The turn applies only when the light is made, so a light that already
    // exists keeps the rotation it has.
    return GetOrCreate(directionalLight, "Directional Light", engine::math::Euler(90.f, 0.f, 0.f));
}

// The screens differ from the getters above only in their paths, which sit under Canvas/. A path
// must match its template's name exactly, spaces included, or the getter returns null on every
// call.
CanvasPlay* Manager::GetCanvasPlay() {
    return GetOrCreate(canvasPlay, "Canvas/Canvas Play");
}
CanvasResult* Manager::GetCanvasResult() {
    return GetOrCreate(canvasResult, "Canvas/Canvas Result");
}
CanvasPause* Manager::GetCanvasPause() {
    return GetOrCreate(canvasPause, "Canvas/Canvas Pause");
}
CanvasSetting* Manager::GetCanvasSetting() {
    return GetOrCreate(canvasSetting, "Canvas/Canvas Setting");
}
CanvasUpgrade* Manager::GetCanvasUpgrade() {
    return GetOrCreate(canvasUpgrade, "Canvas/Canvas Upgrade");
}
CanvasMenu* Manager::GetCanvasMenu() {
    return GetOrCreate(canvasMenu, "Canvas/Canvas Menu");
}
CanvasEnding* Manager::GetCanvasEnding() {
    return GetOrCreate(canvasEnding, "Canvas/Canvas Ending");
}
CanvasSoundtrack* Manager::GetCanvasSoundtrack() {
    return GetOrCreate(canvasSoundtrack, "Canvas/Canvas Soundtrack");
}
CanvasLevel* Manager::GetCanvasLevel() {
    return GetOrCreate(canvasLevel, "Canvas/Canvas Level");
}
CanvasHelp* Manager::GetCanvasHelp() {
    return GetOrCreate(canvasHelp, "Canvas/Canvas Help");
}
CanvasCredit* Manager::GetCanvasCredit() {
    return GetOrCreate(canvasCredit, "Canvas/Canvas Credit");
}
CanvasRetry* Manager::GetCanvasRetry() {
    return GetOrCreate(canvasRetry, "Canvas/Canvas Retry");
}
CanvasComplete* Manager::GetCanvasComplete() {
    return GetOrCreate(canvasComplete, "Canvas/Canvas Complete");
}
CanvasLeaderboard* Manager::GetCanvasLeaderboard() {
    return GetOrCreate(canvasLeaderboard, "Canvas/Canvas Leaderboard");
}
CanvasSubmit* Manager::GetCanvasSubmit() {
    return GetOrCreate(canvasSubmit, "Canvas/Canvas Submit");
}
CanvasSideNotice* Manager::GetCanvasSideNotice() {
    return GetOrCreate(canvasSideNotice, "Canvas/Canvas Side Notice");
}
CanvasSideWarning* Manager::GetCanvasSideWarning() {
    return GetOrCreate(canvasSideWarning, "Canvas/Canvas Side Warning");
}
CanvasSideHullNotify* Manager::GetCanvasSideHullNotify() {
    return GetOrCreate(canvasSideHullNotify, "Canvas/Canvas Side Hull Notify");
}

// OpenShareNative looks for the ShareService component on the object returned here, and does
// nothing if this returns null.
engine::Object* Manager::GetShareService() {
    if (engine::Object* existing = shareService.Get()) return existing;
    engine::Object* made = engine::Resources::Instantiate(kShareServiceTemplate);
    // Keep is applied once, when the object is made; later calls return earlier, at the held
    // reference.
    if (made) engine::World::Keep(made);
    // Stored even when null, which leaves the reference empty, so the next call tries the template
    // again.
    shareService = made;
    return made;
}

// Unlike the getters, this does not look for an earlier client, so each successful call makes
// another one. It is meant for a single call at set-up.
void Manager::SetLeaderboardClient() {
    engine::Object* client = engine::Resources::Instantiate(kLeaderboardClientTemplate);
    if (!client) return;
    // The name given here replaces the one the new object got from its template, and a missing
    // template returns before this point.
    client->SetName(kLeaderboardClientName);
    engine::World::Keep(client);
}

// The returned object is dropped on purpose: nothing here needs to reach the preloader again, and
// a missing template is passed over.
void Manager::SetPreloader() {
    (void)engine::Resources::Instantiate("Preloader");
}

} // namespace game
