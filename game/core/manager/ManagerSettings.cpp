/*
 * Applies the player's graphics options to the running scene and manages music players and the
 * fading of sound effects. Shadow state lives in the manager's hasSetDirectionalLight flag
 * together with the ambient colour, while bloom and blur are set on the camera found by
 * SceneCamera. Music players are listed in musicPlayer from PlayMusic until RemoveMusic or a
 * statics reset. The sound fade runs as a routine over several frames.
 */
#include "game/core/manager/Manager.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/core/ScratchVector.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "engine/resources/Resources.h"
#include "game/core/settings/Option.h"
#include "game/player/ThirdPersonCamera.h"
#include "game/screens/MusicPlayer.h"

namespace game {

namespace {

const bool kStaticsRegistered = (engine::Statics::OnReset([] { Manager::musicPlayer.clear(); }), true);

// The running scene's player camera, when there is one.
engine::Camera* SceneCamera() {
    (void)kStaticsRegistered;
    // Any link from manager to rig to camera may be absent, and the result is then null, which
    // SetBloom and SetBlur take as nothing to do.
    Manager* mgr = Manager::m.Get();
    ThirdPersonCamera* rig = mgr ? mgr->thirdPersonCamera.Get() : nullptr;
    return rig ? rig->mainCam.Get() : nullptr;
}

} // namespace

// ---- Graphics ----

void Manager::SetGraphics() {
    SetShadow(Option::shadowEnabled);
    SetBloom(Option::bloomEnabled);
}

void Manager::SetShadow(bool flag) {
    Manager* mgr = m.Get();
    if (!mgr) return;
    // The shadow-casting light takes over exactly the ambient light it replaces, and gives it back.
    if (flag) {
        // The flag keeps a repeated call from moving the colour twice. With an ambient of 0.4
        // grey, the first call gives the light 0.4 and the ambient black; a second transfer would
        // copy that black into the light and lose the 0.4.
        if (!mgr->hasSetDirectionalLight)
            if (engine::Light* light = GetDirectionalLight()) {
                light->color = engine::RenderSettings::AmbientColor();
                engine::RenderSettings::SetAmbientColor(glm::vec4(0.f, 0.f, 0.f, 1.f));
            }
        mgr->hasSetDirectionalLight = true;
    } else {
        // The static is read directly here, because the getter would create a light just to
        // destroy it. The colour has to be handed back before the light is destroyed.
        if (mgr->hasSetDirectionalLight)
            if (engine::Light* light = directionalLight.Get()) {
                engine::RenderSettings::SetAmbientColor(light->color);
                engine::World::Destroy(&light->GetObject());
            }
        mgr->hasSetDirectionalLight = false;
    }
}

void Manager::SetBloom(bool flag) {
    if (engine::Camera* camera = SceneCamera()) camera->bloom.isEnabled = flag;
}

void Manager::SetBlur(bool flag) {
    if (engine::Camera* camera = SceneCamera()) camera->blur.isEnabled = flag;
}

void Manager::PauseEffect(bool flag) {
    SetBlur(flag);
}

// ---- Music ----

MusicPlayer* Manager::PlayMusic(engine::AudioClip* clip, bool isLoop) {
    MusicPlayer* player = ComponentOf<MusicPlayer>(engine::Resources::Instantiate("Music Player"));
    if (!player) return nullptr;
    player->Init(clip, isLoop);
    // A few play at once (one fading out as the next starts); the room is taken once.
    musicPlayer.reserve(16);
    musicPlayer.emplace_back(player);
    return player;
}

void Manager::RemoveMusic(MusicPlayer* music) {
    for (auto it = musicPlayer.begin(); it != musicPlayer.end(); ++it)
        if (music && it->Get() == music) {
            // Erasing invalidates the iterator, so the loop must end here.
            musicPlayer.erase(it);
            return;
        }
}

void Manager::FadeOutAllMusic() {
    engine::ScratchVector<engine::Object*> players;
    // Players are found by tag, not through musicPlayer, so a tagged one missing from that list
    // fades too.
    engine::World::FindObjectsWithTag("Music", *players);
    for (engine::Object* o : *players)
        if (MusicPlayer* player = o->GetComponent<MusicPlayer>()) player->FadeOut();
}

bool Manager::IsMusicPlaying() {
    // A player removes itself when it ends; one destroyed some other way must not hold a wave back.
    return std::any_of(musicPlayer.begin(), musicPlayer.end(),
                       [](const engine::Ref<MusicPlayer>& p) { return static_cast<bool>(p); });
}

// ---- Sound effects ----

void Manager::FadeOutSfxRoutine() {
    StartRoutine(FadeOutSfx());
}

engine::Routine Manager::FadeOutSfx() {
    while (!Option::IsAllSfxMute()) {
        const float step = engine::Clock::DeltaTime();
        // Volume falls by one unit per second whatever the frame rate: at 0.02 s a frame, 1.0
        // takes about 50 frames. The clamp stops a last step such as 0.01 - 0.02 from going
        // negative.
        for (const engine::Ref<engine::AudioSource>& aud : Option::audSF)
            if (engine::AudioSource* source = aud.Get())
                source->SetVolume(std::max(source->volume - step, 0.f));
        // Without this wait the loop would run through the whole fade within one frame.
        co_await engine::NextFrame();
    }
}

} // namespace game
