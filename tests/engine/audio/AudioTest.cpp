/*
 * Checks the engine's sounds by stepping a world frame by frame and comparing the voices the mixer
 * reports with times, gains and angles worked out by hand. Sound files are built byte by byte in a
 * temporary folder, so their lengths are known exactly, while clips defined in code need no file
 * at all. A frame is a sixtieth of a second, which is why a half-second clip is expected to last
 * through 29 frames and be gone after the 30th. Voice lists are snapshots, so a test asks for them
 * again after each step. The later tests put the silent backend through direct questions and then
 * try a real SDL device where one opens.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "tests/support/WorldFixture.h"
#include "tools/allocations/AllocationCounter.h"

using engine::Audio;
using engine::AudioClip;
using engine::AudioSource;
using engine::Object;
using engine::World;

namespace {

// Appends the lowest bytes of v, least significant first, as WAV and Ogg headers store numbers:
// 0x089D in 2 bytes gives 9D 08. Bits above the asked width are dropped without a word.
void PutLe(std::vector<unsigned char>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A 16-bit PCM WAV of a quiet tone.
void WriteWav(const std::filesystem::path& file, int rate, int channels, int frames) {
    std::vector<unsigned char> d;
    // Two bytes for each sample of each channel: 11025 mono frames make 22050 bytes.
    uint32_t data = static_cast<uint32_t>(frames * channels * 2);
    d.insert(d.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts what follows its own 8 bytes: the 44-byte header less 8, plus the
    // sound.
    PutLe(d, 36 + data, 4);
    d.insert(d.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The format chunk's payload is 16 bytes, then tag 1 for plain PCM. The byte rate and block
    // size further down must agree with the rate, channels and sample width.
    PutLe(d, 16, 4);
    PutLe(d, 1, 2);
    PutLe(d, static_cast<uint64_t>(channels), 2);
    PutLe(d, static_cast<uint64_t>(rate), 4);
    PutLe(d, static_cast<uint64_t>(rate * channels * 2), 4);
    PutLe(d, static_cast<uint64_t>(channels * 2), 2);
    PutLe(d, 16, 2);
    d.insert(d.end(), {'d', 'a', 't', 'a'});
    PutLe(d, data, 4);
    // Channels are interleaved, so both sides of a stereo frame get the same value. Going through
    // int16_t to uint16_t keeps the two's complement bits of negative samples.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            PutLe(d, static_cast<uint16_t>(static_cast<int16_t>(2000 * std::sin(i * 0.05))), 2);
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // function returns.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(d.data()), static_cast<long>(d.size()));
}

// Just enough of an Ogg stream for its length: the identification page and a last page whose
// granule position is the stream's sample count.
void WriteOgg(const std::filesystem::path& file, bool opus, uint32_t rate, uint64_t granule,
              uint16_t preSkip) {
    std::vector<unsigned char> d;
    // Builds a page holding one packet in one segment. The size has to stay below 255, since a
    // segment value of 255 means that the packet goes on in the next segment.
    auto page = [&](uint8_t flags, uint64_t pos, const std::vector<unsigned char>& packet) {
        d.insert(d.end(), {'O', 'g', 'g', 'S', 0, flags});
        PutLe(d, pos, 8);
        PutLe(d, 1, 4); // serial
        PutLe(d, 0, 4); // sequence
        PutLe(d, 0, 4); // checksum, not checked for a length
        d.push_back(1);
        d.push_back(static_cast<unsigned char>(packet.size()));
        d.insert(d.end(), packet.begin(), packet.end());
    };
    std::vector<unsigned char> id;
    if (opus) {
        // The Opus head: version 1, two channels, then the samples to skip at the start and the
        // input rate. Granules of an Opus stream count at 48 kHz whatever that rate says, so 48312
        // with 312 skipped is exactly one second.
        id = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 2};
        PutLe(id, preSkip, 2);
        PutLe(id, rate, 4);
        id.insert(id.end(), 3, 0);
    } else {
        // The Vorbis head starts with packet type 1 and the name, then a version of zero, two
        // channels and the rate. Here the rate does set the length: granule 88200 at 44100 is 2
        // seconds.
        id = {1, 'v', 'o', 'r', 'b', 'i', 's'};
        PutLe(id, 0, 4);
        id.push_back(2);
        PutLe(id, rate, 4);
        id.insert(id.end(), 13, 0);
    }
    // Flag 2 marks the first page of the stream and flag 4 the last.
    page(2, 0, id);
    // A granule of all ones means that no packet ends on this page. A reader that took it for a
    // position would report an absurd length.
    page(0, ~uint64_t{0}, std::vector<unsigned char>(40, 0x55));
    page(4, granule, std::vector<unsigned char>(40, 0x55));
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(d.data()), static_cast<long>(d.size()));
}

// The silent backend, 60 frames a second, clips of known length.
class AudioTest : public test::WorldFixture {
protected:
    // The base set-up comes first, as the folder used below belongs to it. The defined clips have
    // a length but no file, so timing tests don't depend on reading sound data.
    void SetUp() override {
        WorldFixture::SetUp();
        AudioClip::SetDirectory(tempDir);
        AudioClip::Define("half", 0.5);
        AudioClip::Define("one", 1.0);
        AudioClip::Define("loop", 0.25);
    }

    // Creates an object with a source on it. The clip is set by name after the component is added,
    // and nothing sounds until the test plays it.
    AudioSource* MakeSource(const char* clip = "one", Object* parent = nullptr) {
        Object* o = World::CreateObject("Speaker", parent ? &parent->GetNode() : nullptr);
        auto* s = o->AddComponent<AudioSource>();
        s->clipName = clip;
        return s;
    }

    // Copies out the voices of one source in the mixer's order. The gain checks rely on that
    // order: the source's own clip, started first, comes before its one-shot.
    static std::vector<Audio::VoiceInfo> VoicesOf(const AudioSource* s) {
        std::vector<Audio::VoiceInfo> out;
        for (auto& v : Audio::Voices())
            if (v.source == s) out.push_back(v);
        return out;
    }
};

TEST_F(AudioTest, OneShotsOverlapAndKeepPlayingUntilTheLongestEnds) {
    AudioSource* s = MakeSource();
    s->PlayOneShot("half");
    s->PlayOneShot("one");
    s->PlayOneShot("half"); // two asked for in one frame both sound
    EXPECT_EQ(VoicesOf(s).size(), 3u);
    // 29 frames are about 0.483 s, just short of the half-second clips; one more frame ends both
    // of them and leaves the one-second voice.
    Frames(29);
    EXPECT_EQ(VoicesOf(s).size(), 3u);
    Frames(1);
    // Asserted, not just expected, because the next line indexes the list.
    ASSERT_EQ(VoicesOf(s).size(), 1u);
    EXPECT_EQ(VoicesOf(s)[0].clip, "one");
    EXPECT_TRUE(s->IsPlaying());
    Frames(29);
    EXPECT_TRUE(s->IsPlaying());
    Frames(1);
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(AudioTest, PlayRestartsTheOwnClipAndStopEndsItWithEveryOneShot) {
    AudioSource* s = MakeSource("one");
    s->Play();
    s->PlayOneShot("half");
    // 12 frames are 0.2 s. The second Play must put the clip back to 0 while the one-shot keeps
    // its 0.2, and must not add a third voice.
    Frames(12);
    s->Play();
    auto voices = VoicesOf(s);
    ASSERT_EQ(voices.size(), 2u);
    for (auto& v : voices)
        EXPECT_NEAR(v.time, v.isOneShot ? 0.2 : 0.0, 1e-6) << v.clip;

    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_TRUE(VoicesOf(s).empty());
    // A death cry played right after the stop is the only voice.
    s->PlayOneShot("half");
    EXPECT_EQ(VoicesOf(s).size(), 1u);
}

TEST_F(AudioTest, LoopingClipNeverEndsByItself) {
    AudioSource* s = MakeSource("loop");
    s->loop = true;
    s->Play();
    // 200 frames are about 3.33 s, or 13 full laps of the 0.25 s clip and a third of another. The
    // reported time has to wrap, not grow.
    Frames(200);
    EXPECT_TRUE(s->IsPlaying());
    ASSERT_EQ(VoicesOf(s).size(), 1u);
    EXPECT_LT(VoicesOf(s)[0].time, 0.25);
}

TEST_F(AudioTest, PitchIsTakenWhenAVoiceStartsAndScalesItsTime) {
    AudioSource* s = MakeSource("one");
    s->pitch = 2.f;
    s->Play();
    s->pitch = 1.f; // too late for the running clip
    s->PlayOneShot("one");
    // At pitch 2 the one-second clip is through in 30 frames, while the one-shot at pitch 1 has
    // only reached 0.5 s. Had the later pitch reached the running clip, two voices would be left.
    Frames(30);
    auto voices = VoicesOf(s);
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_TRUE(voices[0].isOneShot);
    EXPECT_FLOAT_EQ(voices[0].pitch, 1.f);
}

TEST_F(AudioTest, ListenerPauseFreezesVoicesWhichStillCountAsPlaying) {
    AudioSource* s = MakeSource("one");
    s->Play();
    Frames(30);
    Audio::SetListenerPaused(true);
    s->PlayOneShot("half");   // waits for the resume
    // The switch can't destroy the objects at once: the source is still used on the next line to
    // mark its object as kept.
    World::LoadScene("Menu"); // the pause outlives a scene switch; the source's object is kept
    World::Keep(&s->GetObject());
    // Two seconds, longer than either clip, so a voice that went on running through the pause
    // would have ended.
    Frames(120);
    EXPECT_TRUE(Audio::IsListenerPaused());
    EXPECT_TRUE(s->IsPlaying());
    auto voices = VoicesOf(s);
    ASSERT_EQ(voices.size(), 2u);
    for (auto& v : voices) {
        // The clip stands where the pause caught it, at 30 frames or 0.5 s, and the one-shot asked
        // for during the pause has not begun.
        EXPECT_NEAR(v.time, v.isOneShot ? 0.0 : 0.5, 1e-6) << v.clip;
        EXPECT_EQ(v.isWaiting, v.isOneShot) << v.clip;
    }

    Audio::SetListenerPaused(false);
    Frames(29);
    EXPECT_EQ(VoicesOf(s).size(), 2u);
    Frames(1);
    // The clip had half a second left and the one-shot, started at the resume, lasted half a second.
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(AudioTest, SilentWhenTheObjectIsNotActive) {
    // Ways to silence a source. Each action gets both the source and its parent, so one loop can
    // run them whichever of the two it acts on.
    struct Case {
        const char* what;
        std::function<void(AudioSource&, Object& parent)> silence;
    };
    const Case cases[] = {
        {"object deactivated", [](AudioSource& s, Object&) { s.GetObject().SetActive(false); }},
        {"parent deactivated", [](AudioSource&, Object& p) { p.SetActive(false); }},
        {"source disabled", [](AudioSource& s, Object&) { s.SetEnabled(false); }},
        {"object destroyed", [](AudioSource& s, Object&) { World::Destroy(&s.GetObject()); }},
        {"source destroyed", [](AudioSource& s, Object&) { World::Destroy(&s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object* parent = World::CreateObject("Pool");
        AudioSource* s = MakeSource("one", parent);
        s->Play();
        s->PlayOneShot("half");
        Audio::SetListenerPaused(true);
        s->PlayOneShot("half"); // a waiting voice goes too
        Audio::SetListenerPaused(false);
        // The count covers the whole mixer, not just this source, so it also shows that the case
        // before left no voice behind.
        ASSERT_EQ(Audio::VoiceCount(), 3);
        // The voices must be gone as soon as the call returns, even for a destroyed object. The
        // count is taken again after a frame, since an update must not bring them back.
        c.silence(*s, *parent);
        EXPECT_EQ(Audio::VoiceCount(), 0);
        Frames(1);
        EXPECT_EQ(Audio::VoiceCount(), 0);
        // Takes the case's objects away and runs a frame, so the next case starts from an empty
        // mixer.
        World::Destroy(parent);
        Frames(1);
    }
}

TEST_F(AudioTest, PlayOnAnInactiveObjectDoesNothingAndActivationStartsOnlyFlaggedSources) {
    // Created inactive, so both sources can be set up before the activation that playOnActivation
    // waits for.
    Object* o = World::CreateObject("Pooled", nullptr, false);
    auto* plain = o->AddComponent<AudioSource>();
    plain->clipName = "one";
    auto* flagged = o->AddComponent<AudioSource>();
    flagged->clipName = "half";
    flagged->playOnActivation = true;

    plain->Play();
    plain->PlayOneShot("half");
    Audio::PlayClipAtPoint("half", {0.f, 0.f, 0.f}); // no object, so it plays
    EXPECT_FALSE(plain->IsPlaying());
    // The one voice is the clip played at a point; both requests on the inactive object left
    // nothing, not even something that waits for activation.
    EXPECT_EQ(Audio::VoiceCount(), 1);

    o->SetActive(true);
    EXPECT_FALSE(plain->IsPlaying());
    EXPECT_TRUE(flagged->IsPlaying());
    o->SetActive(false);
    EXPECT_FALSE(flagged->IsPlaying());
}

TEST_F(AudioTest, VolumeAppliesLiveToTheClipAndEveryOneShot) {
    AudioSource* s = MakeSource("one");
    s->Play();
    s->PlayOneShot("one", 0.5f);
    // Gains in voice order, compared exactly. Each is the source's volume times the voice's own
    // scale: 0.4 gives 0.4 for the clip and 0.2 for the one-shot started at 0.5.
    auto gains = [&] {
        std::vector<float> g;
        for (auto& v : VoicesOf(s))
            g.push_back(v.gain);
        return g;
    };
    EXPECT_EQ(gains(), (std::vector<float>{1.f, 0.5f}));
    s->volume = 0.4f; // written directly, as a fade does every frame
    Frames(1);
    EXPECT_EQ(gains(), (std::vector<float>{0.4f, 0.2f}));
    // Unlike a direct write to the field, which needs a frame, the setter reaches the running
    // voices at once: no frame runs before the check.
    s->SetVolume(0.1f);
    EXPECT_EQ(gains(), (std::vector<float>{0.1f, 0.05f}));
    // A volume that is not a number has to come out as silence and not reach the mixer.
    s->volume = std::nanf("");
    Frames(1);
    EXPECT_EQ(gains(), (std::vector<float>{0.f, 0.f}));
}

// A frame keeps a source's voice's mix as it stands while nothing it comes from has changed; after every
// change, the frame's mix must be the one worked out afresh.
TEST_F(AudioTest, AFramesMixIsTheFreshMixWhateverChangedBeforeIt) {
    Object* camera = World::CreateObject("Camera");
    AudioSource* s = MakeSource("loop");
    s->loop = true;
    s->GetNode().SetPosition({20.f, 0.f, 0.f});
    s->Play();
    // The one-shot lasts 60 frames and the steps below take 17, so both voices are there for each
    // comparison.
    s->PlayOneShot("one", 0.5f); // still sounding after the last step
    struct Step {
        const char* what;
        std::function<void()> apply;
    };
    // The steps build on one another, so their order matters. The volume stays not-a-number from
    // its step until the quiet one; in between, the position, angle and distance gain are what can
    // show a stale mix.
    const std::vector<Step> steps = {
        {"nothing", [] {}},
        {"volume", [&] { s->volume = 0.4f; }},
        {"the same volume", [&] { s->volume = 0.4f; }},
        {"zero", [&] { s->volume = 0.f; }},
        {"minus zero", [&] { s->volume = -0.f; }},
        {"too loud", [&] { s->volume = 2.f; }},
        {"louder still, clamped alike", [&] { s->volume = 3.f; }},
        {"not a number", [&] { s->volume = std::nanf(""); }},
        {"spatial, no listener", [&] { s->spatial = true; }},
        {"a listener", [&] { Audio::SetListener(&camera->GetNode()); }},
        {"a move", [&] { s->GetNode().SetPosition({-20.f, 0.f, 0.f}); }},
        {"not spatial", [&] { s->spatial = false; }},
        {"nothing again", [] {}},
        {"spatial again", [&] { s->spatial = true; }},
        {"no listener", [&] { Audio::SetListener(nullptr); }},
        {"a quiet volume", [&] { s->volume = 0.25f; }},
        {"not spatial again", [&] { s->spatial = false; }},
    };
    // Tuples compare field by field with exact equality. A gain that is not a number would fail
    // even against itself, while zero and minus zero count as equal.
    const auto mixes = [&] {
        std::vector<std::tuple<float, bool, int, float>> out;
        for (const auto& v : VoicesOf(s)) out.emplace_back(v.gain, v.isPositioned, v.angle, v.spatialGain);
        return out;
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.apply();
        Frames(1);
        // Taken before Remix, which works the same voices out afresh; afterwards the frame's own
        // result could no longer be seen.
        const auto framed = mixes();
        ASSERT_EQ(framed.size(), 2u);
        Audio::Remix(*s);
        EXPECT_EQ(framed, mixes());
    }
}

TEST_F(AudioTest, MissingClipIsLoggedOnceAndStaysSilent) {
    AudioSource* s = MakeSource("nope");
    s->Play();
    s->Play();
    s->PlayOneShot("nope");
    Audio::PlayClipAtPoint("nope", {1.f, 2.f, 3.f});
    // A second name gets a line of its own. The four requests for the first name, by three
    // different calls, share one.
    s->PlayOneShot("../outside");
    Frames(1);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(Audio::VoiceCount(), 0);
    EXPECT_EQ(s->ClipName(), "nope");
    // A missing clip is still an object and not null, so callers ask IsMissing instead of testing
    // the pointer.
    ASSERT_NE(s->Clip(), nullptr);
    EXPECT_TRUE(s->Clip()->IsMissing());
    EXPECT_EQ(FullLog(), (std::vector<std::string>{"engine: audio clip \"nope\" not found",
                                                   "engine: audio clip \"../outside\" not found"}));
}

TEST_F(AudioTest, ClipLengthsComeFromTheFiles) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> write;
        double length;
    };
    // Expected lengths are frames over rate: 11025 / 22050 = 0.5 and 12000 / 48000 = 0.25. The
    // stereo case would give 0.5 if samples were counted instead of frames.
    const Case cases[] = {
        {"blip.wav", [](auto& f) { WriteWav(f, 22050, 1, 11025); }, 0.5},
        {"stereo.wav", [](auto& f) { WriteWav(f, 48000, 2, 12000); }, 0.25},
        {"track.ogg", [](auto& f) { WriteOgg(f, false, 44100, 88200, 0); }, 2.0},
        {"voice.ogg", [](auto& f) { WriteOgg(f, true, 16000, 48000 + 312, 312); }, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.write(tempDir / c.name);
        // Clips are looked up by name without the extension, so the same call finds WAV and Ogg
        // files.
        std::string name = std::filesystem::path(c.name).stem().string();
        AudioClip* clip = AudioClip::Get(name);
        ASSERT_FALSE(clip->IsMissing());
        EXPECT_NEAR(clip->Length(), c.length, 1e-9);
        EXPECT_EQ(AudioClip::Get(name), clip); // cached
    }
    // A file that is there but is not a sound says so.
    std::ofstream(tempDir / "junk.wav") << "not a wave file";
    EXPECT_TRUE(AudioClip::Get("junk")->IsMissing());
    auto log = FullLog();
    // One line in all: the four good files must have added none.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("engine: audio clip \"junk\" could not be read")) << log[0];

    // The silent backend times a file's voice by its header.
    AudioSource* s = MakeSource("blip");
    // The file holds half a second, which is 30 frames.
    s->Play();
    Frames(29);
    EXPECT_TRUE(s->IsPlaying());
    Frames(1);
    EXPECT_FALSE(s->IsPlaying());
}

// Lengths read from the headers alone are the loader's to the bit, for every shipped clip and for
// files the header reading must either get right or leave to the loader.
TEST_F(AudioTest, WavLengthsFromTheHeadersAreTheLoadersToTheBit) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(engine::Resources::DataRoot() / "audio"))
        if (entry.path().extension() == ".wav") files.push_back(entry.path());
    // Guards against a wrong or empty folder, with which the comparison would say nothing about
    // the shipped clips.
    ASSERT_GT(files.size(), 40u);

    // A WAV file put together from its parts: the format fields, chunks before the sound, the sound's
    // size as the header gives it and as many bytes as are there.
    struct Wav {
        const char* name;
        int tag, channels, rate, align, bits;
        std::vector<unsigned char> before;
        uint32_t dataSize, dataBytes;
        int riffAdjust = 0;
    };
    // The payload is 5 bytes, an odd size, so a padding byte follows that the size doesn't count.
    // A reader that skips just 5 bytes looks for the next chunk one byte too early.
    const std::vector<unsigned char> list = {'L', 'I', 'S', 'T', 5, 0, 0, 0, 'I', 'N', 'F', 'O', 'x', 0};
    // A sample count of 10, at odds with the 2205 frames of the sound it is put before.
    const std::vector<unsigned char> fact = {'f', 'a', 'c', 't', 4, 0, 0, 0, 10, 0, 0, 0};
    // 2205 frames, the count of the sound below.
    const std::vector<unsigned char> fullCount = {'f', 'a', 'c', 't', 4, 0, 0, 0, 0x9D, 0x08, 0, 0};
    // Chunks that put the format past the first bytes the reader keeps, and its header across their end.
    const auto padding = [](uint32_t bytes) {
        // With 488 bytes the format chunk's header starts at 12 + 8 + 488 = 508 and ends at 516;
        // with 900 it starts at 920.
        std::vector<unsigned char> chunk = {'J', 'U', 'N', 'K'};
        for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<unsigned char>(bytes >> (8 * i)));
        chunk.resize(chunk.size() + bytes, 0);
        return chunk;
    };
    // The rows differ where readers tend to disagree. 4002 bytes in blocks of 4 are 1000 frames
    // and a half; the cut sound claims 8000 bytes and has 3000; the odd block is 3 bytes for one
    // 16-bit channel, where 2 would be usual.
    const Wav made[] = {
        {"long chunk first", 1, 1, 22050, 2, 16, padding(900), 4410, 4410},
        {"format across the kept head", 1, 1, 22050, 2, 16, padding(488), 4410, 4410},
        {"8-bit stereo", 1, 2, 11025, 2, 8, {}, 22050, 22050},
        {"odd chunk first", 1, 1, 22050, 2, 16, list, 4410, 4410},
        {"sample count", 1, 1, 22050, 2, 16, fact, 4410, 4410},
        {"whole sample count", 1, 1, 22050, 2, 16, fullCount, 4410, 4410},
        {"32-bit", 1, 2, 22050, 8, 32, {}, 8000, 8000},
        {"float", 3, 1, 22050, 4, 32, {}, 4000, 4000},
        {"part of a frame", 1, 2, 16000, 4, 16, {}, 4002, 4002},
        {"sound cut short", 1, 1, 16000, 2, 16, {}, 8000, 3000},
        {"header too short", 1, 1, 16000, 2, 16, {}, 8000, 8000, -100},
        {"odd block", 1, 1, 16000, 3, 16, {}, 3000, 3000},
        {"24-bit", 1, 1, 16000, 3, 24, {}, 3000, 3000},
    };
    for (const Wav& w : made) {
        // The RIFF size is left at zero here and filled in once the full length is known.
        std::vector<unsigned char> d = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
        d.insert(d.end(), w.before.begin(), w.before.end());
        d.insert(d.end(), {'f', 'm', 't', ' '});
        PutLe(d, 16, 4);
        PutLe(d, static_cast<uint64_t>(w.tag), 2);
        PutLe(d, static_cast<uint64_t>(w.channels), 2);
        PutLe(d, static_cast<uint64_t>(w.rate), 4);
        PutLe(d, static_cast<uint64_t>(w.rate * w.align), 4);
        PutLe(d, static_cast<uint64_t>(w.align), 2);
        PutLe(d, static_cast<uint64_t>(w.bits), 2);
        d.insert(d.end(), {'d', 'a', 't', 'a'});
        // The claimed size is written apart from the bytes added below, so the two can differ.
        PutLe(d, w.dataSize, 4);
        for (uint32_t i = 0; i < w.dataBytes; ++i)
            d.push_back(static_cast<unsigned char>(i * 7));
        // The negative adjustment wraps as unsigned and so subtracts. The short-header row has
        // 8044 bytes: 8036 by the rule, 7936 after taking off 100.
        const uint64_t riff = d.size() - 8 + static_cast<uint64_t>(static_cast<int64_t>(w.riffAdjust));
        for (int i = 0; i < 4; ++i)
            d[static_cast<size_t>(4 + i)] = static_cast<unsigned char>(riff >> (8 * i));
        files.push_back(tempDir / (std::string(w.name) + ".wav"));
        std::ofstream(files.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(d.data()), static_cast<long>(d.size()));
    }
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.string());
        // The loader's answer is the measure. No length is written down here, so the test also
        // holds for files that the loader refuses, as long as both refuse.
        const std::optional<double> expected = engine::SilentAudioBackend::LoaderWavLength(file);
        const std::optional<double> read = engine::SilentAudioBackend::ReadLength(file);
        // Asserted before either value is dereferenced; two empty answers count as agreement.
        ASSERT_EQ(read.has_value(), expected.has_value());
        if (expected) {
            // Compares the bits, as gtest's usual comparison of doubles lets the last few differ.
            EXPECT_EQ(std::memcmp(&*read, &*expected, sizeof(double)), 0) << *read << " vs " << *expected;
        }
    }
}

// A wave's deaths start sounds by the dozen: as many as the mixer plays at once start without a heap
// call, in the mixer's list or in the backend's.
TEST_F(AudioTest, AsManySoundsAsTheMixerPlaysAtOnceStartWithoutAHeapCall) {
    // Made before the count is taken, since creating the object and its component may allocate.
    AudioSource* s = MakeSource();
    const long before = allocations::Count();
    for (int i = 0; i < Audio::kMaxVoices; ++i) s->PlayOneShot("half");
    // The lists of voices need their full room before the first sound; growing on demand would
    // show up here.
    EXPECT_EQ(allocations::Count() - before, 0);
    EXPECT_EQ(Audio::VoiceCount(), Audio::kMaxVoices);
}

TEST_F(AudioTest, ShortClipsLoadAheadSoTheirFirstLookUpCostsNoHeapCall) {
    std::filesystem::create_directories(tempDir / "Bugs" / "Deep");
    WriteWav(tempDir / "Bugs" / "Pawn Attack Loud.wav", 22050, 1, 11025);
    WriteWav(tempDir / "Bugs" / "Deep" / "Spit.wav", 48000, 2, 12000);
    WriteOgg(tempDir / "Battle.ogg", false, 44100, 88200, 0);
    AudioClip::LoadShortClips();

    const long before = allocations::Count();
    // Names are paths below the clip folder with forward slashes and no extension. This one has 21
    // characters, more than libstdc++ keeps inside a std::string, so a look-up that built one
    // would be counted.
    const AudioClip* attack = AudioClip::Get("Bugs/Pawn Attack Loud");
    const AudioClip* spit = AudioClip::Get("Bugs/Deep/Spit");
    EXPECT_EQ(allocations::Count() - before, 0);
    EXPECT_NEAR(attack->Length(), 0.5, 1e-9);
    EXPECT_NEAR(spit->Length(), 0.25, 1e-9);
    EXPECT_EQ(AudioClip::Get("half")->Length(), 0.5) << "a clip defined in code stays as it was";

    // A compressed track is left to what names it: its first look-up reads the file.
    const long beforeTrack = allocations::Count();
    EXPECT_NEAR(AudioClip::Get("Battle")->Length(), 2.0, 1e-9);
    // This also shows that the counter does count, so the zero above means something.
    EXPECT_GT(allocations::Count() - beforeTrack, 0);
    EXPECT_TRUE(FullLog().empty());
}

TEST_F(AudioTest, ABadShortClipFoundInTheFolderIsNamedOnceAndPlaysAsSilence) {
    WriteWav(tempDir / "Good.wav", 22050, 1, 11025);
    // Starts with the right four letters, so a check of those alone would let it through.
    std::ofstream(tempDir / "Broken.wav", std::ios::binary) << "RIFF this is no sound";
    AudioClip::LoadShortClips();
    // One line, naming the file: it is not looked for again, nor said to be missing.
    EXPECT_EQ(FullLog(), (std::vector<std::string>{"engine: audio clip \"Broken\" could not be read from " +
                                                   (tempDir / "Broken.wav").string()}));
    const AudioClip* broken = AudioClip::Get("Broken");
    EXPECT_TRUE(broken->IsMissing());
    // The bad file must not keep the good one beside it from loading.
    EXPECT_FALSE(AudioClip::Get("Good")->IsMissing());
    EXPECT_NEAR(AudioClip::Get("Good")->Length(), 0.5, 1e-9);
}

TEST_F(AudioTest, SpatializeFadesWithDistanceAndPansByDirection) {
    const glm::quat ahead = glm::identity<glm::quat>();
    // A quarter turn about +Y carries the forward axis +Z onto +X.
    const glm::quat facingRight = glm::angleAxis(glm::radians(90.f), glm::vec3(0.f, 1.f, 0.f));
    struct Case {
        glm::vec3 listener;
        glm::quat rotation;
        glm::vec3 point;
        float gain;
        int angle;
    };
    // Angles run clockwise seen from above: 0 ahead (+Z), 90 at +X, 180 behind, 270 at -X. Height
    // doesn't change them, and a point right at the listener gets 0. The gain is 1 close by, about
    // 0.464 at a distance of 20, and 0 from 150 on.
    const Case cases[] = {
        {{0, 0, 0}, ahead, {0, 0, 5}, 1.f, 0},
        {{0, 0, 0}, ahead, {0, 0, 0}, 1.f, 0},
        {{0, 0, 0}, ahead, {20, 0, 0}, (0.5f - 1.f / 15.f) / (1.f - 1.f / 15.f), 90},
        {{0, 0, 0}, ahead, {-20, 0, 0}, (0.5f - 1.f / 15.f) / (1.f - 1.f / 15.f), 270},
        {{0, 0, 0}, ahead, {0, 3, -8}, 1.f, 180},
        {{0, 0, 0}, ahead, {0, 0, 150}, 0.f, 0},
        {{0, 0, 0}, ahead, {0, 0, 1000}, 0.f, 0},
        // Turned to face +X, a point on +X is straight ahead and one on +Z is to the left.
        {{0, 0, 0}, facingRight, {5, 0, 0}, 1.f, 0},
        {{0, 0, 0}, facingRight, {0, 0, 5}, 1.f, 270},
        {{100, 0, 100}, ahead, {105, 0, 105}, 1.f, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << "," << c.point.z);
        Audio::Spatial s = Audio::Spatialize(c.listener, c.rotation, c.point);
        EXPECT_NEAR(s.gain, c.gain, 1e-5f);
        // A whole number compared exactly, so float error from the rotation must be rounded off: a
        // bearing a hair below zero has to give 0, not 359 or 360.
        EXPECT_EQ(s.angle, c.angle);
    }
}

TEST_F(AudioTest, SpatialVoicesFollowTheListenerAndTheirSource) {
    Object* camera = World::CreateObject("Camera");
    Audio::SetListener(&camera->GetNode());
    AudioSource* unit = MakeSource("one");
    unit->spatial = true;
    unit->GetNode().SetPosition({20.f, 0.f, 0.f});
    AudioSource* music = MakeSource("one");
    unit->Play();
    music->Play();
    Audio::PlayClipAtPoint("half", {0.f, 0.f, -5.f}, 0.5f, 1.f);

    // Returns a copy, so the result outlives the list it came from. With no match it records a
    // failure and returns an empty voice, and the test runs on.
    auto find = [](auto pred) {
        for (auto& v : Audio::Voices())
            if (pred(v)) return v;
        ADD_FAILURE() << "no such voice";
        return Audio::VoiceInfo{};
    };
    auto unitVoice = [&] { return find([&](auto& v) { return v.source == unit; }); };
    // Position and angle are right as soon as the voice starts, before a frame has run.
    EXPECT_TRUE(unitVoice().isPositioned);
    EXPECT_EQ(unitVoice().angle, 90);
    EXPECT_FALSE(find([&](auto& v) { return v.source == music; }).isPositioned);
    auto point = find([](auto& v) { return v.isAtPoint; });
    // A voice played at a point belongs to no source. It lies 5 behind the listener, near enough
    // for full distance gain, and its own volume of 0.5 is reported separately.
    EXPECT_FALSE(static_cast<bool>(point.source));
    EXPECT_EQ(point.angle, 180);
    EXPECT_FLOAT_EQ(point.gain, 0.5f);

    unit->GetNode().SetPosition({-20.f, 0.f, 0.f});
    Frames(1);
    EXPECT_EQ(unitVoice().angle, 270);
    // The listener now stands 5 behind the source, so the source is straight ahead at full gain.
    // Moving either end must count from the next frame.
    camera->GetNode().SetPosition({-20.f, 0.f, -5.f});
    Frames(1);
    EXPECT_EQ(unitVoice().angle, 0);
    EXPECT_FLOAT_EQ(unitVoice().spatialGain, 1.f);
}

TEST_F(AudioTest, ResetResumesTheListenerAndForgetsClips) {
    Audio::SetListenerPaused(true);
    // Leaves a voice behind while paused, so the reset has both a pause and a voice to clear.
    MakeSource("one")->Play();
    engine::Statics::ResetAll();
    EXPECT_FALSE(Audio::IsListenerPaused());
    EXPECT_EQ(Audio::VoiceCount(), 0);
    // Names the folder again, so the look-up below searches a place that has no such file.
    AudioClip::SetDirectory(tempDir);
    engine::Log::StartCapture();
    EXPECT_TRUE(AudioClip::Get("one")->IsMissing()); // the defined clip went with the reset
}

TEST_F(AudioTest, TemplatesSetTheSourceAndClipsComeFromTheDataRoot) {
    // The folders must exist first, as an output stream does not create them and would write
    // nothing.
    std::filesystem::create_directories(tempDir / "templates");
    std::filesystem::create_directories(tempDir / "audio");
    std::ofstream(tempDir / "templates" / "Siren.json") << R"({
        "components": [ { "type": "AudioSource", "clip": "wail", "volume": 0.25, "pitch": 1.5,
                          "loop": true, "spatial": true, "playOnActivation": true } ] })";
    WriteWav(tempDir / "audio" / "wail.wav", 8000, 1, 8000);
    engine::Resources::SetDataRoot(tempDir);
    // An empty directory undoes the one from the set-up, so clips are looked for in the audio
    // folder of the data root set just before.
    AudioClip::SetDirectory({});

    Object* siren = engine::Resources::Instantiate("Siren");
    ASSERT_NE(siren, nullptr) << testing::PrintToString(FullLog());
    auto* s = siren->GetComponent<AudioSource>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ClipName(), "wail");
    EXPECT_FLOAT_EQ(s->volume, 0.25f);
    EXPECT_TRUE(s->loop && s->spatial && s->playOnActivation);
    // Nobody called Play: the template's flag started the voice when the object was created.
    ASSERT_EQ(VoicesOf(s).size(), 1u);
    // Pitch is fixed when a voice starts, so this also shows that the template's fields were
    // applied before the activation played the clip.
    EXPECT_FLOAT_EQ(VoicesOf(s)[0].pitch, 1.5f);
    // 8000 frames at 8000 a second. The clip's length does not change with the pitch of 1.5.
    EXPECT_NEAR(s->Clip()->Length(), 1.0, 1e-9);
}

// The real mixer on SDL's dummy driver (SDL_AUDIODRIVER=dummy); skipped where no device opens.
class AudioMixerTest : public AudioTest {};

// The silent backend looks first where the previous answer was found; whatever the order of the questions,
// each voice must report its own time, and a stopped, ended or unknown one none.
TEST(SilentAudioBackendTest, EachVoiceAnswersForItselfInAnyOrderOfAsking) {
    engine::SilentAudioBackend b;
    const engine::AudioBackend::Mix mix;
    struct Started {
        double length;
        float pitch;
        bool loop;
    };
    const std::vector<Started> started = {{1.0, 1.f, false}, {2.0, 2.f, false}, {4.0, 1.f, false},
                                          {1.5, 1.f, true}, {5.0, 0.5f, false}};
    std::vector<int> ids;
    // Identifiers are kept in starting order, so a slot number below stands for the voice on that
    // row. The backend gets a null clip and has to work from the length alone.
    for (const Started& s : started) ids.push_back(b.Start(nullptr, s.length, s.pitch, s.loop, mix));
    b.Advance(0.5);
    b.Stop(ids[2]);
    // Expected times, worked out as the backend does; negative where the voice is gone.
    std::vector<double> now = {0.5 * 1.0, 0.5 * 2.0, -1.0, std::fmod(0.5 * 1.0, 1.5), 0.5 * 0.5};
    // Asks for the slots in the given order. Slot -1 stands for an identifier that was never given
    // out, 999. Times are compared exactly, so the expected values are computed with the same
    // steps and not written as rounded decimals.
    const auto askAll = [&](const std::vector<int>& order, const char* when) {
        for (int slot : order) {
            const int id = slot < 0 ? 999 : ids[static_cast<size_t>(slot)];
            const double expected = slot < 0 ? -1.0 : now[static_cast<size_t>(slot)];
            EXPECT_EQ(b.Time(id), expected) << when << ", voice " << slot;
            EXPECT_EQ(b.IsSounding(id), expected >= 0.0) << when << ", voice " << slot;
        }
    };
    // Forwards, backwards, the same voice twice running, and orders that mix the stopped voice and
    // the unknown one with live ones, so a remembered place is often the wrong one.
    const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {1, 1, 0, 0, 4, 4}, {2, 3, -1, 4, 0}, {3, 0, 4, 1, -1, 2}};
    for (const auto& order : orders) askAll(order, "after the stop");
    // The first voice and the fast one end; the looping one wraps.
    b.Advance(1.2);
    // The first voice would be at 1.7 of 1.0 and the fast one at 3.4 of 2.0, so both are over. The
    // loop goes from 0.5 to 1.7 and wraps to about 0.2; the slow one goes from 0.25 to 0.85.
    now = {-1.0, -1.0, -1.0, std::fmod(now[3] + 1.2 * 1.0, 1.5), now[4] + 1.2 * 0.5};
    for (const auto& order : orders) askAll(order, "after the ends");
    // A voice started now goes to the end of the list and is found there.
    ids.push_back(b.Start(nullptr, 3.0, 1.f, false, mix));
    now.push_back(0.0);
    for (const auto& order : orders) {
        std::vector<int> withNew = order;
        // The new voice is asked for second, between two others, so the search has to jump to the
        // end of the list and back.
        withNew.insert(withNew.begin() + 1, 5);
        askAll(withNew, "after a new start");
    }
}

TEST_F(AudioMixerTest, FailingDeviceFallsBackToSilentWithOneLine) {
    const char* before = SDL_GetHint(SDL_HINT_AUDIODRIVER);
    // Copied before the hint changes, because SDL may free the old text when a new value is set.
    std::string saved = before ? before : "";
    // Override priority is needed: with a lower one, SDL lets the environment variable for the
    // driver win.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
    EXPECT_FALSE(Audio::OpenDevice());
    // A second failure must not add a second line to the log.
    EXPECT_FALSE(Audio::OpenDevice());
    // Put back before the checks, because a failed assertion leaves the test early and would pass
    // the bad driver on to later tests. A hint that was not set goes back to null, not to an empty
    // text.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, before ? saved.c_str() : nullptr, SDL_HINT_OVERRIDE);
    EXPECT_TRUE(Audio::IsSilent());
    auto log = FullLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("engine: no audio device")) << log[0];
    // Still keeps time.
    AudioSource* s = MakeSource("half");
    s->Play();
    Frames(30);
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(AudioMixerTest, PlaysPausesAndStopsOnTheDevice) {
    if (!Audio::OpenDevice()) GTEST_SKIP() << "no audio device here";
    // Two seconds of sound, long enough that the voices at normal and half pitch don't run out
    // during the checks.
    WriteWav(tempDir / "tone.wav", 44100, 1, 44100 * 2);
    AudioSource* s = MakeSource("tone");
    s->Play();
    s->pitch = 0.5f; // a resampled copy
    s->PlayOneShot("tone");
    s->pitch = 1.7f;
    s->PlayOneShot("tone", 0.3f);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(VoicesOf(s).size(), 3u);
    EXPECT_NEAR(AudioClip::Get("tone")->Length(), 2.0, 1e-3);
    Audio::SetListenerPaused(true);
    // Asked for during the pause, it counts as a voice both while it waits and after the resume,
    // so the count stays at four.
    s->PlayOneShot("tone");
    Frames(2);
    EXPECT_EQ(VoicesOf(s).size(), 4u);
    Audio::SetListenerPaused(false);
    EXPECT_EQ(VoicesOf(s).size(), 4u);
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    Audio::PlayClipAtPoint("tone", {3.f, 0.f, 0.f});
    EXPECT_EQ(Audio::VoiceCount(), 1);
    // Switching the backend ends what was sounding; voices are not carried over to the silent one.
    Audio::UseSilent();
    EXPECT_TRUE(Audio::IsSilent());
    EXPECT_EQ(Audio::VoiceCount(), 0);
}

} // namespace
