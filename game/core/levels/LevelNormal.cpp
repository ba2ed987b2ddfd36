/*
 * Swaps the music and collects the waves in Init, then starts a routine that pauses five seconds,
 * runs the waves, pauses again and reports the level complete. Init must come first, because
 * Process runs what it collected.
 */
#include "game/core/levels/LevelNormal.h"

#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(LevelNormal, [](LevelNormal& c, FieldReader& f) {
    std::string music;
    f("music1", music);
    if (!music.empty()) c.music1 = engine::AudioClip::Get(music);
});

void LevelNormal::OnStart() {
    Init();
    StartRoutine(Process());
}

void LevelNormal::Init() {
    Manager::FadeOutAllMusic();
    Manager::PlayMusic(music1, true);
    waves.Collect(GetObject(), true);
}

engine::Routine LevelNormal::Process() {
    co_await engine::Seconds(5.f);
    co_await waves.Run();
    co_await engine::Seconds(5.f);
    Manager::OnLevelComplete();
}

} // namespace game
