/*
 * Checks the saved settings and what they drive: two groups of audio sources, the shadow light and
 * the camera effects. The settings are static fields of Option, so a test sets them, calls Save(),
 * Load() or Apply(), and reads the outcome from the fields or from sources that joined a group.
 * Music takes its volume setting as it is, while effects get 0.4 of theirs. The graphics tests go
 * through Manager, which carries the settings to the light and the player's camera.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/platform/SaveFile.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "game/core/settings/Option.h"
#include "game/core/scene/StaticSound.h"
#include "game/player/ThirdPersonCamera.h"
#include "tests/game/core/GameCoreFixture.h"

using engine::AudioSource;
using engine::Object;
using engine::SaveFile;
using engine::World;
using game::Manager;
using game::Option;

namespace {

class OptionTest : public test::GameCoreFixture {
protected:
    static AudioSource* Source(const std::string& name) {
        return World::CreateObject(name)->AddComponent<AudioSource>();
    }
    static std::string Key(const std::string& key) { return "save.txt?tag=" + key; }
    static std::vector<AudioSource*> Effects() {
        std::vector<AudioSource*> out;
        for (const auto& aud : Option::audSF)
            out.push_back(aud.Get());
        return out;
    }
};

// ---- Settings ----

TEST_F(OptionTest, AFreshSaveFileGivesTheDefaultsAndEffectsAtAFifthOfFullVolume) {
    // Two fields are moved off their defaults first, so the checks prove that Load() writes
    // defaults back and does not just leave fields alone when the file has no value.
    Option::volumeBg = 0.9f;
    Option::vibrateEnabled = false;
    Option::Load();
    EXPECT_EQ(Option::volumeBg, 0.5f);
    EXPECT_EQ(Option::volumeSf, 0.5f);
    EXPECT_EQ(Option::sensi, 0.5f);
    EXPECT_FALSE(Option::shadowEnabled);
    EXPECT_FALSE(Option::bloomEnabled);
    EXPECT_TRUE(Option::vibrateEnabled);

    AudioSource* effect = Source("Effect");
    Option::AddAudSF(effect);
    EXPECT_FLOAT_EQ(effect->volume, 0.2f);
    AudioSource* music = Source("Music");
    Option::AddAudBG(music);
    EXPECT_FLOAT_EQ(music->volume, 0.5f);
}

TEST_F(OptionTest, SavedSettingsComeBackAndAnEditedFileIsKeptInRange) {
    Option::volumeBg = 0.25f;
    Option::volumeSf = 1.f;
    Option::sensi = 0.75f;
    Option::shadowEnabled = true;
    Option::bloomEnabled = true;
    Option::vibrateEnabled = false;
    Option::Save();
    // The reset wipes the static fields, so the values below have to come from the file. The save
    // directory is set again before Load() so that the same file is read.
    engine::Statics::ResetAll();
    SaveFile::SetDirectoryForTests(tempDir);
    Option::Load();
    EXPECT_EQ(Option::volumeBg, 0.25f);
    EXPECT_EQ(Option::volumeSf, 1.f);
    EXPECT_EQ(Option::sensi, 0.75f);
    EXPECT_TRUE(Option::shadowEnabled);
    EXPECT_TRUE(Option::bloomEnabled);
    EXPECT_FALSE(Option::vibrateEnabled);

    struct Case {
        float stored, loaded;
    };
    // Finite values are clamped to 0..1, so 7 gives 1 and -3 gives 0. NaN and infinity fall back
    // to the default 0.5 instead of being clamped.
    const Case cases[] = {{7.f, 1.f},
                          {-3.f, 0.f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.5f},
                          {std::numeric_limits<float>::infinity(), 0.5f}};
    for (const Case& c : cases) {
        for (const char* key : {"OptionBGM", "OptionSFX", "OptionSensi"})
            SaveFile::Default().SaveFloat(Key(key), c.stored);
        Option::Load();
        EXPECT_EQ(Option::volumeBg, c.loaded) << c.stored;
        EXPECT_EQ(Option::volumeSf, c.loaded) << c.stored;
        EXPECT_EQ(Option::sensi, c.loaded) << c.stored;
    }
    // The flag was stored as false by the Save() above. An integer 0 in its place must not be read
    // as false, so the default true comes back.
    SaveFile::Default().SaveInt(Key("OptionVibrate"), 0);
    Option::Load();
    EXPECT_TRUE(Option::vibrateEnabled) << "a value of the wrong type is no value";
}

TEST_F(OptionTest, AResetForgetsTheStoredValue) {
    Option::vibrateEnabled = false;
    Option::Save();
    Option::ResetVibrate();
    EXPECT_TRUE(Option::vibrateEnabled);
    EXPECT_FALSE(SaveFile::Default().Exists(Key("OptionVibrate")));
    EXPECT_TRUE(SaveFile::Default().Exists(Key("OptionBGM")));
}

TEST_F(OptionTest, SavingAppliesTheNewVolumesToBothGroups) {
    AudioSource* effect = Source("Effect");
    AudioSource* music = Source("Music");
    Option::AddAudSF(effect);
    Option::AddAudBG(music);
    Option::volumeSf = 1.f;
    Option::volumeBg = 0.1f;
    Option::Save();
    // Both sources joined at the old volumes, 0.2 and 0.5, so Save() itself must push the new
    // ones: 1.0 * 0.4 = 0.4 for effects, and 0.1 as it is for music.
    EXPECT_FLOAT_EQ(effect->volume, 0.4f);
    EXPECT_FLOAT_EQ(music->volume, 0.1f);
}

// ---- Volume groups ----

TEST_F(OptionTest, ASourceAddedTwiceIsListedOnceAtTheEndAndAGoneOneOnlyLosesItsEntry) {
    AudioSource* a = Source("A");
    AudioSource* b = Source("B");
    Option::AddAudSF(a);
    Option::AddAudSF(b);
    Option::AddAudSF(a);
    // Adding a again takes out its earlier entry and appends it, turning a, b into b, a.
    EXPECT_EQ(Effects(), (std::vector<AudioSource*>{b, a}));

    // The reference outlives its object. Adding it drops the stale entry from the list and puts
    // nothing in its place.
    engine::Ref<AudioSource> gone(b);
    World::Destroy(&b->GetObject());
    Option::AddAudSF(gone);
    EXPECT_EQ(Effects(), (std::vector<AudioSource*>{a}));
    Option::AddAudSF(nullptr);
    EXPECT_EQ(Effects().size(), 1u);
}

TEST_F(OptionTest, EffectsAreMuteOnlyWhenNoLiveOneIsAboveZero) {
    EXPECT_TRUE(Option::IsAllSfxMute()) << "an empty group";
    AudioSource* a = Source("A");
    Option::AddAudSF(a);
    EXPECT_FALSE(Option::IsAllSfxMute());
    a->SetVolume(0.f);
    EXPECT_TRUE(Option::IsAllSfxMute());
    AudioSource* b = Source("B");
    Option::AddAudSF(b);
    // b joined at 0.2, which would count as audible; with it destroyed, the silenced a is all that
    // is left.
    World::Destroy(&b->GetObject());
    EXPECT_TRUE(Option::IsAllSfxMute()) << "a gone source counts for nothing";
}

TEST_F(OptionTest, TheEffectsFadeToSilenceInAsManySecondsAsTheirVolume) {
    Manager* manager = MakeManager(SceneType::Menu);
    AudioSource* a = Source("A");
    Option::AddAudSF(a);
    AudioSource* loud = Source("Loud");
    Option::AddAudSF(loud);
    // Set after joining, because AddAudSF() gives a source the group's volume of 0.2.
    loud->SetVolume(0.5f);
    manager->FadeOutSfxRoutine();
    // Volume falls by 1 per second at 60 frames a second: after 11 frames 0.2 - 11/60 is about
    // 0.017, after 12 it is 0. The louder source needs 30 frames and has had 32 by its last check.
    Frames(11);
    EXPECT_GT(a->volume, 0.01f);
    Frames(1);
    EXPECT_NEAR(a->volume, 0.f, 1e-6f) << "0.2 silent after 0.2 s";
    EXPECT_GT(loud->volume, 0.f);
    Frames(20);
    EXPECT_EQ(loud->volume, 0.f);
    EXPECT_EQ(World::LiveRoutineCount(&manager->GetObject()), 1u) << "only the manager's first-screen wait is left";
}

TEST_F(OptionTest, TheGroupsAreEmptiedAfterALoadBeforeTheNewSceneJoins) {
    Object* settings = World::CreateObject("Settings");
    settings->AddComponent<Option>();
    World::Keep(settings);

    Option::AddAudSF(Source("Old scene"));
    AudioSource* kept = Source("Kept");
    World::Keep(&kept->GetObject());
    Option::AddAudSF(kept);

    AudioSource* joined = nullptr;
    std::vector<size_t> sizeWhenBuilt;
    // The builder runs inside the load, so it sees the group as the new scene's objects would; it
    // records the size before adding its own source.
    World::SetSceneBuilder([&](const std::string&) {
        sizeWhenBuilt.push_back(Option::audSF.size());
        joined = Source("New scene");
        Option::AddAudSF(joined);
        return true;
    });
    World::LoadScene("Level - 1");
    Frames(1);

    EXPECT_EQ(sizeWhenBuilt, (std::vector<size_t>{0})) << "emptied before the new scene was built";
    EXPECT_EQ(Effects(), (std::vector<AudioSource*>{joined}));
    // A kept source stays silent to later changes until it joins again.
    Option::volumeSf = 1.f;
    Option::Apply();
    EXPECT_FLOAT_EQ(joined->volume, 0.4f);
    EXPECT_FLOAT_EQ(kept->volume, 0.2f);
}

TEST_F(OptionTest, AStaticSoundPlaysOnAcrossLoadsAtTheEffectsVolume) {
    engine::AudioClip::Define("Hum", 60.0);
    World::BeginBatch();
    Object* o = World::CreateObject("Hum");
    AudioSource* aud = o->AddComponent<AudioSource>();
    aud->SetClip("Hum");
    // Nothing here starts the sound, keeps the object or sets the volume, so StaticSound has to
    // see to all three.
    o->AddComponent<game::StaticSound>();
    World::EndBatch();
    EXPECT_TRUE(aud->IsPlaying());
    EXPECT_FLOAT_EQ(aud->volume, 0.2f);
    World::LoadScene("Menu");
    Frames(1);
    EXPECT_FALSE(o->IsDestroyed());
    EXPECT_TRUE(aud->IsPlaying());
}

// ---- Graphics ----

TEST_F(OptionTest, ShadowsTakeOverTheAmbientLightAndGiveItBack) {
    MakeManager(SceneType::Menu);
    const glm::vec4 ambient(0.3f, 0.35f, 0.4f, 1.f);
    engine::RenderSettings::SetAmbientColor(ambient);

    Manager::SetShadow(true);
    engine::Light* light = Manager::directionalLight.Get();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->color, ambient);
    // The ambient colour moves into the light and black is left behind. A second switch-on that
    // moved it again would copy that black into the light, which the checks after the next call
    // rule out.
    EXPECT_EQ(engine::RenderSettings::AmbientColor(), glm::vec4(0.f, 0.f, 0.f, 1.f));
    EXPECT_NEAR(light->GetNode().Forward().y, -1.f, 1e-5f) << "pointing straight down";

    Manager::SetShadow(true);
    EXPECT_EQ(Manager::directionalLight.Get(), light) << "switching on twice moves nothing twice";
    EXPECT_EQ(light->color, ambient);

    Manager::SetShadow(false);
    Frames(1);
    EXPECT_EQ(engine::RenderSettings::AmbientColor(), ambient);
    EXPECT_FALSE(Manager::directionalLight);
    for (const engine::Light* l : engine::Renderer::Lights())
        EXPECT_NE(l->type, engine::LightType::Directional) << "the directional light is gone";
}

TEST_F(OptionTest, TheSavedGraphicsReachThePlayerCameraWhenThereIsOne) {
    Option::bloomEnabled = true;
    Option::Save();
    Manager* manager = MakeManager(SceneType::Menu);
    // No camera is attached yet, so these two calls must get by without one. SetGraphics() later
    // takes bloom from the saved setting all the same.
    Manager::SetBloom(false);
    Manager::SetBlur(true);

    Object* rig = World::CreateObject("Rig");
    auto* camera = rig->AddComponent<game::ThirdPersonCamera>();
    camera->mainCam = rig->AddComponent<engine::Camera>();
    manager->thirdPersonCamera = camera;
    manager->SetGraphics();
    EXPECT_TRUE(camera->mainCam->bloom.isEnabled);
    Manager::PauseEffect(true);
    EXPECT_TRUE(camera->mainCam->blur.isEnabled);
    Manager::SetBlur(false);
    EXPECT_FALSE(camera->mainCam->blur.isEnabled);
}

} // namespace
