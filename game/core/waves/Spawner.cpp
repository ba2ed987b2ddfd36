#include "game/core/waves/Spawner.h"

#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/waves/Burrower.h"
#include "game/core/util/DataRange.h"
#include "game/core/waves/InstantSpawner.h"
#include "game/core/manager/Manager.h"

namespace game {

// "type" names the component class in data, so the wave's type goes under "spawnType".
IRONHULL_REGISTER_COMPONENT(Spawner, [](Spawner& c, FieldReader& f) {
    f("spawnType", c.type, {{"Bug", SpawnType::Bug}, {"Instant", SpawnType::Instant}});
    std::string music;
    f("musicClip", music);
    if (!music.empty()) c.musicClip = engine::AudioClip::Get(music);
    DataRange::Read(f, "delayWhenFinished", c.delayWhenFinished);
    f("isStatic", c.isStatic);
});

namespace {

// A spawner removes its parent when it is done; on the wave object itself that would be the level
// script, so it must sit on a child.
template <class T> engine::Ref<T> FindOnChild(const Spawner& wave, const char* what) {
    T* found = wave.GetObject().GetComponentInChildren<T>();
    if (found && &found->GetObject() == &wave.GetObject()) {
        engine::Log::Write("engine: data error: " + wave.GetObject().Name() + ": the " + what +
                           " must sit on a child of the wave, not on the wave itself");
        return {};
    }
    return engine::Ref<T>(found);
}

} // namespace

void Spawner::OnCreate() {
    burrower = FindOnChild<Burrower>(*this, "burrow spawner");
    instantSpawner = FindOnChild<InstantSpawner>(*this, "instant spawner");
}

void Spawner::Spawn() {
    if (Manager* mgr = Manager::m.Get()) engine::World::StartRoutine(&mgr->GetObject(), PlayMusic(musicClip));
    if (type == SpawnType::Instant) {
        if (InstantSpawner* s = instantSpawner.Get()) s->Init();
    } else if (Burrower* b = burrower.Get()) {
        b->startOnAwake = true;
    }
}

engine::Routine Spawner::PlayMusic(engine::AudioClip* clip) {
    if (!clip) co_return;
    if (Manager::IsMusicPlaying()) Manager::FadeOutAllMusic();
    co_await engine::Seconds(1.f);
    Manager::PlayMusic(clip, true);
}

} // namespace game
