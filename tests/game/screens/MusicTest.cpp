/*
 * Checks the life of music players: starting at the music volume, fading out over a second,
 * removing themselves, and being replaced by a new track. Manager creates the players and keeps
 * them in a list, while the clip last started is held as static state on MusicPlayer. Tests hold
 * players through engine references, which turn false once the player is gone, and step frames to
 * follow a fade. The last test drives the soundtrack screen, whose rows start players through the
 * same list.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/animation/ClipPlayer.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Clock.h"
#include "game/core/settings/Option.h"
#include "game/screens/CanvasSoundtrack.h"
#include "game/screens/MusicPlayer.h"
#include "tests/game/screens/ScreenFixture.h"

using engine::AudioClip;
using engine::Clock;
using engine::World;
using game::CanvasSoundtrack;
using game::Manager;
using game::MusicPlayer;
using game::Option;

namespace {

class MusicTest : public test::ScreenFixture {
protected:
    static AudioClip* Clip(const char* name) {
        AudioClip* clip = AudioClip::Get(name);
        EXPECT_NE(clip, nullptr) << name;
        return clip;
    }
    // Counts tagged objects in the world, not entries in Manager's list, so a player that left the
    // list but kept its object is still noticed.
    static int Players() {
        std::vector<engine::Object*> found;
        World::FindObjectsWithTag("Music", found);
        return static_cast<int>(found.size());
    }
    static float VolumeOf(MusicPlayer* player) { return player->aud->volume; }
};

TEST_F(MusicTest, ThemesShipAsOggOfAtLeastAMinute) {
    for (const char* name : {"Music/Menu", "Music/Battle 1", "Music/Battle 2", "Music/Battle 3", "Music/Big Battle",
                             "Music/Ending"}) {
        SCOPED_TRACE(name);
        AudioClip* clip = Clip(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_GE(clip->Length(), 60.0);
        // The clip has already been found by name. This looks on disk as well, to make sure that
        // the theme is there as an .ogg file.
        EXPECT_TRUE(std::filesystem::exists(std::string(IRONHULL_DATA_DIR) + "/audio/" + name + ".ogg"));
    }
}

TEST_F(MusicTest, APlayerStartsAtTheMusicVolumeAndAOneShotRemovesItselfWithinASecondOfItsEnd) {
    // The value differs from the default of 0.5, so a player that ignored the setting would be
    // caught.
    Option::volumeBg = 0.7f;
    MusicPlayer* once = Manager::PlayMusic(Clip("Music/Level Complete"), false);
    ASSERT_NE(once, nullptr);
    EXPECT_FLOAT_EQ(VolumeOf(once), 0.7f);
    EXPECT_TRUE(Manager::IsMusicPlaying());
    EXPECT_EQ(MusicPlayer::curAudioClip, Clip("Music/Level Complete"));
    const double length = Clip("Music/Level Complete")->Length();
    // The limit is the clip's length plus the second allowed for clean-up and a small margin. The
    // clock check after it rules out a player that stopped too early.
    ASSERT_TRUE(RunFor(length + 1.1, [] { return !Manager::IsMusicPlaying(); }));
    EXPECT_GE(Clock::Time(), length);
    EXPECT_EQ(Players(), 0);

    MusicPlayer* looped = Manager::PlayMusic(Clip("Music/Level Complete"), true);
    // At sixty frames a second this runs for three lengths of the clip, well past the point where
    // the one-shot above had gone.
    Frames(static_cast<int>(length * 60 * 3));
    EXPECT_TRUE(looped->aud->IsPlaying()) << "a looped track never ends by itself";
    EXPECT_TRUE(Manager::IsMusicPlaying());
}

TEST_F(MusicTest, ANewTrackFadesTheOldOneOverASecondOfGameTimeAndAPauseHoldsTheFade) {
    Option::volumeBg = 1.f;
    MusicPlayer* old = Manager::PlayMusic(Clip("Music/Menu"), true);
    engine::Ref<MusicPlayer> oldRef(old);
    // Fading comes before the new track is started. The other way round, the new player would be
    // among those told to fade.
    Manager::FadeOutAllMusic();
    MusicPlayer* fresh = Manager::PlayMusic(Clip("Music/Battle 1"), true);
    EXPECT_FLOAT_EQ(VolumeOf(fresh), 1.f) << "the new one starts at once at the music volume";
    // Half of the one-second fade has passed, so the volume should have gone from 1 to about 0.5.
    // The raw pointer may be read only while the reference is still true, which is why that is
    // asserted first.
    Frames(30);
    ASSERT_TRUE(oldRef);
    EXPECT_NEAR(VolumeOf(old), 0.5f, 0.02f);

    Clock::SetTimeScale(0.f);
    Frames(120);
    ASSERT_TRUE(oldRef);
    EXPECT_NEAR(VolumeOf(old), 0.5f, 0.02f) << "no fading while time stands still";
    Clock::SetTimeScale(1.f);
    // About half a second of fading is left, so 0.6 seconds is enough. A fade that began again
    // after the pause would take a full second and fail.
    EXPECT_TRUE(RunFor(0.6, [&] { return !oldRef; }));
    EXPECT_EQ(Manager::musicPlayer.size(), 1u);
    EXPECT_FLOAT_EQ(VolumeOf(fresh), 1.f);
}

TEST_F(MusicTest, EverySceneLoadFadesOutEveryPlayer) {
    World::BuildScene("Level - 4");
    MakeManager(SceneType::Game);
    engine::Ref<MusicPlayer> a(Manager::PlayMusic(Clip("Music/Battle 1"), true));
    engine::Ref<MusicPlayer> b(Manager::PlayMusic(Clip("Music/Battle 2"), true));
    Manager::LoadScene("Menu", 2);
    // The reference is tested before the player is read, because it may be gone by the time the
    // condition runs. The wait ends on the first frame in which the fade is under way, while both
    // players still exist for the next check.
    ASSERT_TRUE(RunFor(4.0, [&] { return a && a->setout; })) << "the load fades every player out";
    EXPECT_TRUE(b && b->setout);
    EXPECT_TRUE(RunFor(1.1, [&] { return !a && !b; }));
    ASSERT_TRUE(RunFor(4.0, [] { return World::SceneName() == "Menu"; }));
    // The menu scene's own theme starts after the switch and is not faded.
    ASSERT_TRUE(RunFor(1.5, [] { return game::ClipDisplayName(MusicPlayer::curAudioClip) == "Menu"; }));
    // A second and a half is longer than a whole fade, so a menu theme wrongly told to fade would
    // have left the list by now.
    Frames(90);
    ASSERT_EQ(Manager::musicPlayer.size(), 1u);
    EXPECT_FALSE(Manager::musicPlayer[0]->setout);
}

TEST_F(MusicTest, TheSoundtrackScreenListsEveryTrackAndARowPlaysItLoopedRestartingOnASecondPress) {
    CanvasSoundtrack* screen = Manager::GetCanvasSoundtrack();
    ASSERT_NE(screen, nullptr);
    // The rows are read by index further down: 1 is Battle 1 and 4 is Big Battle.
    ASSERT_EQ(screen->list.size(), 6u);
    for (const auto& row : screen->list) {
        EXPECT_EQ(row->title->GetText(), "Track");
        EXPECT_FALSE(row->content->GetText().empty());
    }
    EXPECT_EQ(screen->list[4]->content->GetText(), "Big Battle");

    World::BuildScene("Soundtrack");
    // An effect still sounding: the row fades effects out only where a scene manager exists, and the
    // soundtrack scene has none.
    engine::Ref<engine::AudioSource> effect(World::CreateObject("Effect")->AddComponent<engine::AudioSource>());
    Option::AddAudSF(effect);
    // Both lines guard the setup: there has to be a live effect, and no manager, or the press
    // below would not cover the case described above.
    ASSERT_FALSE(Option::IsAllSfxMute());
    ASSERT_FALSE(Manager::m);
    Frames(40);
    ASSERT_TRUE(IsUp(screen));
    game::SoundtrackList* row = screen->list[1].Get();
    Click(row, "Play");
    // The list must hold exactly one entry before its first element is taken. The reference kept
    // here is later used to tell the old player from its replacement.
    ASSERT_EQ(Manager::musicPlayer.size(), 1u);
    engine::Ref<MusicPlayer> first = Manager::musicPlayer[0];
    EXPECT_TRUE(first->aud->loop);
    EXPECT_EQ(MusicPlayer::curAudioClip, row->clip);
    EXPECT_EQ(TextOf(screen, "Panel/Now Playing"), "Now Playing >>\nBattle 1");
    EXPECT_TRUE(row->anim->Enabled());
    EXPECT_FALSE(screen->list[0]->anim->Enabled());

    Click(row, "Play");
    // Pressing the same row again does not leave the running player alone. A new one starts while
    // the old one fades, so for up to a second there are two.
    EXPECT_TRUE(first && first->setout) << "the earlier player of the same track fades out";
    EXPECT_TRUE(RunFor(1.1, [&] { return !first; }));
    ASSERT_EQ(Manager::musicPlayer.size(), 1u);
    EXPECT_NE(Manager::musicPlayer[0], first);

    Click(screen, "Panel/Menu");
    EXPECT_TRUE(Manager::IsLoadingScene());
}

} // namespace
