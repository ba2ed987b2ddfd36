/*
 * Waits 0.1 s after the component is created, then looks up the clip named in the data and has the
 * manager play it.
 */
#include "game/core/scene/Menu.h"

#include "engine/audio/AudioClip.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(Menu, [](Menu& c, FieldReader& f) { f("music1", c.music1); });

void Menu::OnCreate() {
    StartRoutine(PlayMenuMusic());
}

engine::Routine Menu::PlayMenuMusic() {
    co_await engine::Seconds(0.1f);
    Manager::PlayMusic(engine::AudioClip::Get(music1), true);
}

} // namespace game
