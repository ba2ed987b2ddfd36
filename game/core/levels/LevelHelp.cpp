/*
 * Switches the music, collects the waves, then runs a routine that holds back parts of the manager
 * while a help page is open. The manager flags are shared state: what the routine sets at its
 * start it must clear again before the waves.
 */
#include "game/core/levels/LevelHelp.h"

#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"
#include "game/screens/CanvasEntity.h"
#include "game/screens/CanvasHelp.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(LevelHelp, [](LevelHelp& c, FieldReader& f) {
    std::string music;
    f("music1", music);
    if (!music.empty()) c.music1 = engine::AudioClip::Get(music);
    f("helpIndex", c.helpIndex);
});

namespace {

bool IsHelpShown(const CanvasHelp* help) {
    // A missing canvas or screen counts as closed, so the wait in Process ends at once instead of
    // hanging.
    const CanvasEntity* screen = help ? help->entity.Get() : nullptr;
    return screen && screen->flag;
}

} // namespace

void LevelHelp::OnStart() {
    Init();
    StartRoutine(Process());
}

void LevelHelp::Init() {
    Manager::FadeOutAllMusic();
    Manager::PlayMusic(music1, true);
    waves.Collect(GetObject(), true);
}

engine::Routine LevelHelp::Process() {
    if (Manager* mgr = Manager::m.Get()) {
        mgr->isOpeningInitialCanvasProhibited = true;
        mgr->isLevelBreifingProhibited = true;
        mgr->isPauseProhibited = true;
    }
    co_await engine::Seconds(1.f);
    if (CanvasHelp* help = Manager::GetCanvasHelp()) help->Set(true, helpIndex);
    while (IsHelpShown(Manager::GetCanvasHelp()))
        co_await engine::Seconds(1.f);
    if (Manager* mgr = Manager::m.Get()) {
        mgr->isOpeningInitialCanvasProhibited = false;
        mgr->isPauseProhibited = false;
    }
    co_await engine::Seconds(3.f);
    // Lifted three seconds after the other two flags, and two seconds before the waves start.
    if (Manager* mgr = Manager::m.Get()) mgr->isLevelBreifingProhibited = false;
    co_await engine::Seconds(2.f);
    co_await waves.Run();
    co_await engine::Seconds(5.f);
    Manager::OnLevelComplete();
}

} // namespace game
