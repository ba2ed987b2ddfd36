#include "game/core/manager/Manager.h"

#include "engine/core/Clock.h"
#include "engine/core/ScratchVector.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/resources/Resources.h"
#include "game/player/ThirdPersonCamera.h"
#include "game/screens/CanvasEntity.h"
#include "game/screens/FadeIn.h"
#include "game/screens/LoadScene.h"

namespace game {

// Every change of scene goes through the scene loader, whose object exists for as long as the load
// is under way. Without a loader template the switch happens bare, so a scene still changes.

void Manager::LoadScene(const std::string& scene) {
    if (IsLoadingScene()) return;
    if (game::LoadScene* sceneLoader = GetSceneLoader())
        sceneLoader->Init(scene);
    else
        engine::World::LoadScene(scene);
}

void Manager::LoadScene(const std::string& scene, int type) {
    if (IsLoadingScene()) return;
    if (game::LoadScene* sceneLoader = GetSceneLoader())
        sceneLoader->Init(scene, type);
    else
        engine::World::LoadSceneInBackground(scene);
}

void Manager::LoadScene(const std::string& scene, int type, float delay) {
    StartRoutine(LoadSceneIn(scene, type, delay));
}

engine::Routine Manager::LoadSceneIn(std::string scene, int type, float delay) {
    co_await engine::Seconds(delay);
    LoadScene(scene, type);
}

void Manager::InstantLoadSceneCompleteInit() {
    FadeOutAllMusic();
    engine::Clock::SetTimeScale(1.f);
    SetAllCanvas(false, false);
    if (Manager* mgr = m.Get())
        if (ThirdPersonCamera* camera = mgr->thirdPersonCamera.Get())
            if (engine::Camera* view = camera->mainCam.Get()) view->SetEnabled(false);
}

void Manager::SetAllCanvas(bool flag, bool forceDeactivate) {
    // A handler may hide (deactivate) its own or another screen, so each one is looked at afresh.
    engine::ScratchVector<engine::Object*> screens;
    engine::World::FindObjectsWithTag("Canvas", *screens);
    for (engine::Object* screen : *screens) {
        if (!screen->ActiveInHierarchy()) continue;
        CanvasEntity* canvas = screen->GetComponent<CanvasEntity>();
        if (!canvas) continue;
        if (forceDeactivate) {
            canvas->ForceDeactivate();
        } else if (canvas->setDelegate) {
            canvas->setDelegate(flag);
        } else if (canvas->setDelegateType) {
            // The help screen only has its paged handler; page 0 is its first.
            canvas->setDelegateType(flag, 0);
        }
    }
}

FadeIn* Manager::SetFadeIn(float second, bool instantCover) {
    FadeIn* fade = ComponentOf<FadeIn>(engine::Resources::Instantiate("FadeIn"));
    if (fade) fade->Init(second, instantCover);
    return fade;
}

} // namespace game
