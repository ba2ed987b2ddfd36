/*
 * Switches scenes behind a fade in one of two ways. Both start the music fading, hide the canvases
 * and wait for the overlay to cover the screen before any load begins. The direct way then loads
 * on the spot, while the typed way puts up a loading screen, starts a background load and leaves a
 * second, hidden overlay to reveal the new scene.
 */
#include "game/screens/LoadScene.h"

#include "engine/core/Clock.h"
#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "game/core/manager/Manager.h"
#include "game/screens/FadeIn.h"
#include "game/screens/LoadingScreen.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(LoadScene);

void LoadScene::Init(const std::string& scene) {
    StartRoutine(DirectLoad(scene));
}

void LoadScene::Init(const std::string& scene, int type) {
    StartRoutine(TypedLoad(scene, type));
}

// The name is taken by value because the routine outlives the call to Init, whose argument may be
// gone by the next resume.
engine::Routine LoadScene::DirectLoad(std::string scene) {
    Manager::FadeOutAllMusic();
    Manager::SetAllCanvas(false, false);
    engine::Ref<FadeIn> fade = Manager::SetFadeIn(kFadeSeconds, false);
    if (FadeIn* f = fade.Get()) f->fadeoutOnNewSceneLoad = true;
    // The reference is tested again each frame, since the fade may be destroyed during the wait;
    // without a fade the load goes ahead at once.
    while (fade && !fade->hasCovered)
        co_await engine::NextFrame();

    Manager::InstantLoadSceneCompleteInit();
    engine::World::LoadScene(scene);
}

engine::Routine LoadScene::TypedLoad(std::string scene, int type) {
    engine::Clock::SetTimeScale(1.f);
    if (Manager* manager = Manager::m.Get()) {
        manager->hasEnded = true;
        manager->isPauseProhibited = true;
        manager->FadeOutSfxRoutine();
    }

    Manager::FadeOutAllMusic();
    Manager::SetAllCanvas(false, false);
    engine::Ref<FadeIn> cover = Manager::SetFadeIn(kFadeSeconds, false);
    if (FadeIn* f = cover.Get()) {
        f->destroyOnNewSceneLoad = true;
        f->setoutButDontDestroyUntilNewSceneLoaded = true;
    }
    while (cover && !cover->hasCovered)
        co_await engine::NextFrame();

    Manager::InstantLoadSceneCompleteInit();
    engine::Object* screen = engine::Resources::Instantiate(kLoaderPathPrefix + std::to_string(type));
    // A template without a LoadingScreen still gets its scene loaded, only with no minimum display
    // time passed on.
    LoadingScreen* loading = Manager::ComponentOf<LoadingScreen>(screen);
    if (loading)
        loading->Load(scene);
    else
        engine::World::LoadSceneInBackground(scene);

    // Uncovers the loading screen, then waits unseen for the new scene.
    if (FadeIn* f = cover.Get()) f->setout = true;

    // Covers the new scene the moment it appears, then fades it in.
    if (FadeIn* reveal = Manager::SetFadeIn(kFadeSeconds, false)) {
        reveal->setOpaqueOnNewSceneLoad = true;
        reveal->fadeoutOnNewSceneLoad = true;
        reveal->hide = true;
    }
}

} // namespace game
