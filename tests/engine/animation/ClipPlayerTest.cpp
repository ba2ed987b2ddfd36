#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/animation/ClipPlayer.h"
#include "engine/core/Clock.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "tests/support/WorldFixture.h"

using engine::ClipPlayer;
using engine::Clock;
using engine::Object;
using engine::World;

namespace {

// A model with one leg: "Walk" (looping, 1 s, the leg swings 30 degrees about x), "Bite" (play once,
// 0.5 s, the head lunges 1 unit forward) and "Fall" (play once, 1 s, the body eases 90 degrees over).
const char* kModel = R"({
  "name": "Critter",
  "components": [{
    "type": "ClipPlayer",
    "clips": [
      {"name": "Walk", "length": 1, "loop": true,
       "tracks": [{"target": "Leg", "pose": "stride", "axis": [1, 0, 0], "amount": 30}]},
      {"name": "Bite", "length": 0.5,
       "tracks": [{"target": "Head", "pose": "lunge", "axis": [0, 0, 1], "amount": 1, "peak": 0.5}]},
      {"name": "Fall", "length": 1,
       "tracks": [{"target": "Body", "pose": "fall", "axis": [0, 0, 1], "amount": 90}]}
    ]
  }],
  "children": [
    {"name": "Leg", "position": [0, 1, 0]},
    {"name": "Head", "position": [0, 2, 1]},
    {"name": "Body"}
  ]
})";

class ClipPlayerTest : public test::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        std::filesystem::create_directories(tempDir / "data" / "templates");
        engine::Resources::SetDataRoot(tempDir / "data");
    }
    void Write(const std::string& name, const std::string& json) {
        std::ofstream(tempDir / "data" / "templates" / (name + ".json"), std::ios::binary) << json;
    }
    ClipPlayer* Make(const std::string& json = kModel) {
        Write("Critter", json);
        root = engine::Resources::Instantiate("Critter");
        return root ? root->GetComponent<ClipPlayer>() : nullptr;
    }
    engine::Node& Child(const char* name) const { return *root->GetNode().Find(name); }
    // The leg's swing in degrees about x.
    float LegAngle() const { return glm::degrees(glm::angle(Child("Leg").LocalRotation())); }
    Object* root = nullptr;
};

TEST_F(ClipPlayerTest, PlayEveryFrameDoesNotRewindAPlayingClip) {
    ClipPlayer* p = Make();
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 30; ++i) {
        p->Play("Walk");
        World::Step();
    }
    EXPECT_NEAR(p->Time("Walk"), 0.5f, 1e-4f);
}

// A player whose clips move only meshes takes no pose while the frames are not drawn, and steps its
// clips in a pass of its own: their times, ends and fades must come out as when drawn.
TEST_F(ClipPlayerTest, AnUndrawnPlayerStepsItsClipsAsADrawnOne) {
    std::string json = kModel;
    for (const char* part : {R"("name": "Leg")", R"("name": "Head")", R"("name": "Body")"}) {
        const size_t at = json.find(part) + std::string(part).size();
        json.insert(at, R"(, "components": [{"type": "MeshRenderer", "mesh": "Box"}])");
    }
    auto run = [&](bool isDrawn) {
        World::SetPhaseEnabled(World::Phase::Render, isDrawn);
        ClipPlayer* p = Make(json);
        std::vector<float> trace;
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) {
                World::Step();
                for (const char* clip : {"Walk", "Bite", "Fall"}) {
                    trace.push_back(p->Time(clip));
                    trace.push_back(p->IsPlaying(clip) ? 1.f : 0.f);
                }
            }
        };
        p->Play("Walk");
        frames(10);
        // Walk fades out while Bite plays once to its end.
        p->CrossFade("Bite", 0.25f);
        frames(40);
        // Backwards from half way, to its start.
        p->SetTime("Fall", 0.5f);
        p->SetSpeed("Fall", -1.f);
        p->Play("Fall");
        frames(40);
        World::SetPhaseEnabled(World::Phase::Render, true);
        return trace;
    };
    const std::vector<float> undrawn = run(false);
    EXPECT_EQ(undrawn, run(true));
}

TEST_F(ClipPlayerTest, PlayStopsAndRewindsEveryOtherClip) {
    ClipPlayer* p = Make();
    p->Play("Walk");
    Frames(12);
    p->Play("Bite");
    EXPECT_FALSE(p->IsPlaying("Walk"));
    EXPECT_EQ(p->Time("Walk"), 0.f);
    EXPECT_TRUE(p->IsPlaying("Bite"));
    EXPECT_TRUE(p->IsPlaying());
}

// Play leaves one clip playing, however the others were started before it: by a fade, a fade back to
// the one in the lead, a handler, by name or by a kept id.
struct PlayCase {
    const char* what;
    // Steps: "P Walk" plays, "I Walk" plays by id, "F Walk" cross-fades over 0.25 s, "S" stops,
    // "L Walk" makes Walk's crossing of 0.1 s play Bite, a number runs that many frames.
    std::vector<std::string> steps;
    const char* playing;
};

class ClipPlayTest : public ClipPlayerTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(ClipPlayTest, LeavesOneClipPlaying) {
    ClipPlayer* p = Make();
    ASSERT_NE(p, nullptr);
    for (const std::string& step : GetParam().steps) {
        const std::string clip = step.size() > 2 ? step.substr(2) : "";
        switch (step[0]) {
        case 'P': EXPECT_TRUE(p->Play(clip)) << step; break;
        case 'I': EXPECT_TRUE(p->Play(p->IdOf(clip))) << step; break;
        case 'F': EXPECT_TRUE(p->CrossFade(clip, 0.25f)) << step; break;
        case 'S': p->Stop(); break;
        case 'L': p->AddEventListener(clip, 0.1f, [p] { p->Play("Bite"); }); break;
        default: Frames(std::stoi(step)); break;
        }
    }
    std::string playing;
    for (const char* clip : {"Walk", "Bite", "Fall"})
        if (p->IsPlaying(clip)) playing += playing.empty() ? clip : std::string(" ") + clip;
    EXPECT_EQ(playing, GetParam().playing);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ClipPlayTest,
    ::testing::Values(PlayCase{"again", {"P Walk", "3", "P Walk", "3", "P Walk"}, "Walk"},
                      PlayCase{"after a fade", {"P Walk", "3", "F Fall", "3", "P Walk"}, "Walk"},
                      PlayCase{"during a fade", {"P Walk", "3", "F Fall", "3"}, "Walk Fall"},
                      PlayCase{"after a fade back", {"P Walk", "F Fall", "3", "F Walk", "3", "P Walk"}, "Walk"},
                      PlayCase{"the faded one", {"P Walk", "F Fall", "3", "P Fall"}, "Fall"},
                      PlayCase{"by id", {"I Walk", "3", "I Bite", "3"}, "Bite"},
                      PlayCase{"by id after a fade", {"I Walk", "F Fall", "3", "I Walk", "3"}, "Walk"},
                      PlayCase{"after a stop", {"P Walk", "S", "3", "P Bite"}, "Bite"},
                      PlayCase{"from a handler", {"L Walk", "P Walk", "10"}, "Bite"},
                      PlayCase{"after a handler", {"L Walk", "P Walk", "10", "P Walk"}, "Walk"}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

TEST_F(ClipPlayerTest, AnIdIsEmptyForAMissingClipAndPlaysNothing) {
    ClipPlayer* p = Make();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->IdOf("Run"));
    EXPECT_FALSE(p->Play(p->IdOf("Run")));
    EXPECT_FALSE(p->Play(engine::ClipId{7}));
    EXPECT_FALSE(p->IsPlaying());
}

TEST_F(ClipPlayerTest, ANodeThePlayingClipLeavesAloneGoesBackToRestEachTime) {
    ClipPlayer* p = Make();
    const glm::vec3 headRest = Child("Head").LocalPosition();
    for (int round = 0; round < 2; ++round) {
        p->Play("Walk");
        Frames(15);
        EXPECT_NEAR(LegAngle(), 30.f, 0.05f) << "round " << round;
        // The bite moves the head only: the leg is put back the next frame and stays there.
        p->Play("Bite");
        Frames(1);
        EXPECT_NEAR(LegAngle(), 0.f, 1e-4f) << "round " << round;
        Frames(10);
        EXPECT_NEAR(LegAngle(), 0.f, 1e-4f) << "round " << round;
        EXPECT_GT(glm::length(Child("Head").LocalPosition() - headRest), 0.1f) << "round " << round;
    }
    // A name asked for again after another one finds its own clip.
    EXPECT_TRUE(p->IsPlaying("Bite"));
    EXPECT_FALSE(p->IsPlaying("Walk"));
    EXPECT_FALSE(p->Play("Run"));
    EXPECT_TRUE(p->IsPlaying("Bite"));
}

TEST_F(ClipPlayerTest, PlayOnceClipStopsAtItsEndRewindsAndKeepsItsLastPose) {
    ClipPlayer* p = Make();
    p->Play("Fall");
    Frames(59);
    EXPECT_TRUE(p->IsPlaying("Fall"));
    Frames(1);
    EXPECT_FALSE(p->IsPlaying("Fall"));
    EXPECT_FALSE(p->IsPlaying());
    EXPECT_EQ(p->Time("Fall"), 0.f);
    // The body lies as the clip left it, fully over, and stays so.
    Frames(10);
    EXPECT_NEAR(glm::degrees(glm::angle(Child("Body").LocalRotation())), 90.f, 0.05f);
    // Playing it again starts it over.
    p->Play("Fall");
    World::Step();
    EXPECT_LT(glm::degrees(glm::angle(Child("Body").LocalRotation())), 5.f);
}

TEST_F(ClipPlayerTest, LoopingClipTimeIsNotWrappedButItsPoseIs) {
    ClipPlayer* p = Make();
    p->Play("Walk");
    Frames(15);
    const float quarter = LegAngle();
    EXPECT_NEAR(quarter, 30.f, 0.05f);
    Frames(60);
    EXPECT_NEAR(p->Time("Walk"), 1.25f, 1e-4f);
    EXPECT_TRUE(p->IsPlaying("Walk"));
    EXPECT_NEAR(LegAngle(), quarter, 0.05f);
}

TEST_F(ClipPlayerTest, NegativeSpeedPlaysBackwardsAndAPlayOnceClipEndsAtZero) {
    ClipPlayer* p = Make();
    p->SetSpeed("Walk", -1.f);
    p->Play("Walk");
    Frames(30);
    EXPECT_NEAR(p->Time("Walk"), -0.5f, 1e-4f);

    p->SetSpeed("Fall", -2.f);
    p->SetTime("Fall", 0.5f);
    p->Play("Fall");
    Frames(14);
    EXPECT_TRUE(p->IsPlaying("Fall"));
    Frames(1);
    EXPECT_FALSE(p->IsPlaying("Fall"));
    // The speed stays on the clip.
    EXPECT_EQ(p->Speed("Fall"), -2.f);
}

TEST_F(ClipPlayerTest, StopRewindsEveryClipAndLeavesThePose) {
    ClipPlayer* p = Make();
    p->Play("Walk");
    Frames(15);
    const float angle = LegAngle();
    p->Stop();
    EXPECT_FALSE(p->IsPlaying());
    EXPECT_EQ(p->Time("Walk"), 0.f);
    Frames(5);
    EXPECT_NEAR(LegAngle(), angle, 1e-4f);
}

TEST_F(ClipPlayerTest, CrossFadeKeepsTheOldClipPlayingUntilItHasFadedOut) {
    ClipPlayer* p = Make();
    p->Play("Walk");
    Frames(6);
    p->CrossFade("Fall", 0.25f);
    Frames(14);
    EXPECT_TRUE(p->IsPlaying("Walk"));
    EXPECT_TRUE(p->IsPlaying("Fall"));
    Frames(2);
    EXPECT_FALSE(p->IsPlaying("Walk"));
    EXPECT_TRUE(p->IsPlaying("Fall"));
}

// A clip that fades out while two others still play leaves both of them posing: neither may be taken
// for the one left playing alone.
TEST_F(ClipPlayerTest, EveryClipStillPlayingPosesWhenAnotherFadesOut) {
    ClipPlayer* p = Make();
    const glm::vec3 headAtRest = Child("Head").LocalPosition();
    p->Play("Walk");
    Frames(6);
    // Walk fades out over a second; Fall, only just in, fades out again at once behind Bite.
    p->CrossFade("Fall", 1.f);
    Frames(6);
    p->CrossFade("Bite", 0.1f);
    int framesWithTwo = 0, legSwung = 0, headLunged = 0;
    for (int i = 0; i < 24 && p->IsPlaying("Bite"); ++i) {
        Frames(1);
        if (p->IsPlaying("Fall") || !p->IsPlaying("Walk") || !p->IsPlaying("Bite")) continue;
        ++framesWithTwo;
        // The stride passes through zero now and then: most frames show it.
        if (std::abs(LegAngle()) > 1e-2f) ++legSwung;
        if (Child("Head").LocalPosition() != headAtRest) ++headLunged;
    }
    EXPECT_GT(framesWithTwo, 5) << "Fall faded out while Walk and Bite both played";
    EXPECT_GT(legSwung, framesWithTwo / 2) << "the walk still swings the leg";
    EXPECT_EQ(headLunged, framesWithTwo) << "the bite still lunges";
}

TEST_F(ClipPlayerTest, ClipsStandStillWhileThePauseHoldsGameTime) {
    ClipPlayer* p = Make();
    p->Play("Walk");
    Frames(6);
    Clock::SetTimeScale(0.f);
    Frames(30);
    EXPECT_NEAR(p->Time("Walk"), 0.1f, 1e-4f);
    // A player that runs on real time goes on.
    p->useRealTime = true;
    Frames(30);
    EXPECT_NEAR(p->Time("Walk"), 0.6f, 1e-4f);
}

TEST_F(ClipPlayerTest, ADisabledPlayerIsNotSampled) {
    ClipPlayer* p = Make();
    p->Play("Walk");
    p->SetEnabled(false);
    Frames(10);
    EXPECT_EQ(p->Time("Walk"), 0.f);
}

TEST_F(ClipPlayerTest, DefaultClipStartsOverOnEveryActivation) {
    std::string json = kModel;
    json.replace(json.find("\"clips\""), 7, R"("defaultClip": "Walk", "playOnActivate": true, "clips")");
    ClipPlayer* p = Make(json);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsPlaying("Walk"));
    Frames(20);
    root->SetActive(false);
    root->SetActive(true);
    EXPECT_TRUE(p->IsPlaying("Walk"));
    EXPECT_EQ(p->Time("Walk"), 0.f);
}

// An event fires when the playback crosses its time, once per pass.
struct EventCase {
    const char* name;
    const char* clip;
    float speed;
    float startTime;
    float eventTime;
    int frames;
    int expected;
};

class ClipEventTest : public ClipPlayerTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(ClipEventTest, FiresOncePerPass) {
    const EventCase& c = GetParam();
    ClipPlayer* p = Make();
    int fired = 0;
    p->AddEventListener(c.clip, c.eventTime, [&fired] { ++fired; });
    p->SetSpeed(c.clip, c.speed);
    p->SetTime(c.clip, c.startTime);
    p->Play(c.clip);
    Frames(c.frames);
    EXPECT_EQ(fired, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Clip, ClipEventTest,
                         ::testing::Values(EventCase{"MidClip", "Bite", 1.f, 0.f, 0.2f, 60, 1},
                                           EventCase{"AtTheLastFrame", "Bite", 1.f, 0.f, 0.5f, 60, 1},
                                           EventCase{"AtTheStart", "Bite", 1.f, 0.f, 0.f, 60, 1},
                                           EventCase{"NotYetReached", "Bite", 1.f, 0.f, 0.4f, 20, 0},
                                           EventCase{"EveryLoop", "Walk", 1.f, 0.f, 0.5f, 180, 3},
                                           EventCase{"Backwards", "Walk", -1.f, 0.f, 0.5f, 120, 2},
                                           EventCase{"BackwardsPlayOnce", "Fall", -1.f, 1.f, 0.25f, 90, 1}),
                         [](const ::testing::TestParamInfo<EventCase>& info) {
                             return std::string(info.param.name);
                         });

// While the frames are not drawn a leg whose subtree only draws is left unposed; anything else that
// hangs below the moved node (a bare point, a collider) or a clip on the player's own node may be
// read by the game, so that pose is still taken.
struct UndrawnCase {
    const char* name;
    const char* legChildren;
    const char* target;
    bool isPosed;
};

class ClipUndrawnTest : public ClipPlayerTest, public ::testing::WithParamInterface<UndrawnCase> {};

TEST_P(ClipUndrawnTest, PosesWhatTheGameMayRead) {
    const UndrawnCase& c = GetParam();
    std::string json = R"({"name": "Critter", "components": [{"type": "ClipPlayer", "clips": [
        {"name": "Walk", "length": 1, "loop": true,
         "tracks": [{)" + (*c.target ? R"("target": ")" + std::string(c.target) + "\", " : std::string()) +
                       R"("pose": "stride", "axis": [1, 0, 0], "amount": 30}]}]}],
      "children": [{"name": "Leg", "children": [)" + c.legChildren + "]}]}";
    ClipPlayer* p = Make(json);
    ASSERT_NE(p, nullptr);
    engine::Node& moved = *c.target ? Child("Leg") : root->GetNode();
    p->Play("Walk");
    World::SetPhaseEnabled(World::Phase::Render, false);
    Frames(15);
    EXPECT_EQ(glm::angle(moved.LocalRotation()) > 0.1f, c.isPosed) << c.name;
    // Drawn again, the next frame shows the clip's pose.
    World::SetPhaseEnabled(World::Phase::Render, true);
    Frames(1);
    EXPECT_NEAR(glm::degrees(glm::angle(moved.LocalRotation())), 30.f, 0.5f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Clip, ClipUndrawnTest,
    ::testing::Values(
        UndrawnCase{"OnlyMeshes", R"({"name": "Limb", "components": [{"type": "MeshRenderer", "mesh": "Box"}]})",
                    "Leg", false},
        UndrawnCase{"ABarePoint",
                    R"({"name": "Limb", "components": [{"type": "MeshRenderer", "mesh": "Box"}]},
                       {"name": "Tip"})",
                    "Leg", true},
        UndrawnCase{"ACollider",
                    R"({"name": "Limb", "components": [{"type": "MeshRenderer", "mesh": "Box"},
                                                       {"type": "SphereCollider"}]})",
                    "Leg", true},
        UndrawnCase{"TheOwnNode", R"({"name": "Limb", "components": [{"type": "MeshRenderer", "mesh": "Box"}]})",
                    "", true}),
    [](const ::testing::TestParamInfo<UndrawnCase>& info) { return std::string(info.param.name); });

// A player that moves a leg that only draws and an arm with a bare point at its tip: undrawn, the leg
// is left unposed, but the arm must take every pose a drawn run gives it, to the bit, also when a clip
// that moves only the leg follows one that moved the arm (the arm goes back to rest), and the first
// drawn frame after must show the leg where a drawn run has it. Whether anything plays must be what
// the clips say, alone, cross-faded and run out.
TEST_F(ClipPlayerTest, AnUndrawnPlayerPosesWhatTheGameReadsAsADrawnOne) {
    const char* json = R"({"name": "Critter", "components": [{"type": "ClipPlayer", "clips": [
        {"name": "Walk", "length": 1, "loop": true,
         "tracks": [{"target": "Leg", "pose": "stride", "axis": [1, 0, 0], "amount": 30}]},
        {"name": "Aim", "length": 0.8, "loop": true,
         "tracks": [{"target": "Leg", "pose": "stride", "axis": [1, 0, 0], "amount": 10},
                    {"target": "Arm", "pose": "stride", "axis": [0, 0, 1], "amount": 40},
                    {"target": "Arm", "pose": "bob", "axis": [0, 1, 0], "amount": 0.5}]},
        {"name": "Rear", "length": 0.5,
         "tracks": [{"target": "Arm", "pose": "fall", "axis": [1, 0, 0], "amount": 60}]}]}],
      "children": [
        {"name": "Leg", "position": [0, 1, 0], "children": [
            {"name": "Limb", "components": [{"type": "MeshRenderer", "mesh": "Box"}]}]},
        {"name": "Arm", "position": [1, 2, 0], "children": [
            {"name": "Hand", "components": [{"type": "MeshRenderer", "mesh": "Box"}]},
            {"name": "Tip", "position": [0, 1, 0]}]}]})";
    auto run = [&](bool isDrawn) {
        World::SetPhaseEnabled(World::Phase::Render, isDrawn);
        ClipPlayer* p = Make(json);
        std::vector<float> trace;
        if (!p) return trace;
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) {
                World::Step();
                const engine::Node& arm = Child("Arm");
                const glm::quat r = arm.LocalRotation();
                const glm::vec3 at = arm.LocalPosition(), tip = Child("Arm/Tip").Position();
                trace.insert(trace.end(), {r.w, r.x, r.y, r.z, at.x, at.y, at.z, tip.x, tip.y, tip.z});
                bool isAnyPlaying = false;
                for (const char* clip : {"Walk", "Aim", "Rear"}) {
                    trace.push_back(p->Time(clip));
                    isAnyPlaying = isAnyPlaying || p->IsPlaying(clip);
                }
                // Asked of the player as a whole, as the creatures ask whether their clip has run out.
                EXPECT_EQ(p->IsPlaying(), isAnyPlaying);
            }
        };
        p->Play("Walk");
        frames(8);
        p->Play("Aim");
        frames(12);
        // The walk alone again: the arm goes back to rest.
        p->Play("Walk");
        frames(6);
        p->CrossFade("Aim", 0.25f);
        frames(20);
        // Aim fades out behind the walk, which then plays alone.
        p->CrossFade("Walk", 0.2f);
        frames(20);
        // A play-once clip on the arm runs out: its last pose stays, then the walk takes over.
        p->Play("Rear");
        frames(40);
        p->Play("Walk");
        frames(5);
        World::SetPhaseEnabled(World::Phase::Render, true);
        frames(1);
        const glm::quat leg = Child("Leg").LocalRotation();
        trace.insert(trace.end(), {leg.w, leg.x, leg.y, leg.z});
        return trace;
    };
    const std::vector<float> undrawn = run(false);
    ASSERT_FALSE(undrawn.empty());
    EXPECT_EQ(undrawn, run(true));
}

// A listener is called out of the clip it hears while the frames are not drawn, also on a player whose
// pose is left out then.
TEST_F(ClipPlayerTest, AListenerHearsAnUndrawnClipWhosePoseIsLeftOut) {
    ClipPlayer* p = Make(R"({"name": "Critter", "components": [{"type": "ClipPlayer", "clips": [
        {"name": "Walk", "length": 1, "loop": true,
         "tracks": [{"target": "Leg", "pose": "stride", "axis": [1, 0, 0], "amount": 30}]}]}],
      "children": [{"name": "Leg", "children": [
        {"name": "Limb", "components": [{"type": "MeshRenderer", "mesh": "Box"}]}]}]})");
    ASSERT_NE(p, nullptr);
    int fired = 0;
    p->AddEventListener("Walk", 0.5f, [&fired] { ++fired; });
    p->Play("Walk");
    World::SetPhaseEnabled(World::Phase::Render, false);
    Frames(60);
    EXPECT_EQ(fired, 1);
    EXPECT_LT(glm::angle(Child("Leg").LocalRotation()), 0.1f) << "the pose is still left out";
    World::SetPhaseEnabled(World::Phase::Render, true);
}

// Data that cannot play is refused when it loads, naming the field.
struct BadClipCase {
    const char* name;
    const char* clips;
    const char* message;
};

class ClipDataTest : public ClipPlayerTest, public ::testing::WithParamInterface<BadClipCase> {};

TEST_P(ClipDataTest, IsRefusedAtLoad) {
    const BadClipCase& c = GetParam();
    std::string json = R"({"name": "Critter", "components": [{"type": "ClipPlayer", )" +
                       std::string(c.clips) + R"(}], "children": [{"name": "Leg"}]})";
    EXPECT_EQ(Make(json), nullptr);
    EXPECT_TRUE(Logged(c.message)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Clip, ClipDataTest,
    ::testing::Values(
        BadClipCase{"ZeroLength", R"("clips": [{"name": "Walk", "length": 0}])", "length must be above 0"},
        BadClipCase{"UnknownPose",
                    R"("clips": [{"name": "Walk", "tracks": [{"target": "Leg", "pose": "hop"}]}])", "pose"},
        BadClipCase{"SameNameTwice", R"("clips": [{"name": "Walk"}, {"name": "Walk"}])",
                    "two clips are named"},
        BadClipCase{"MissingDefault", R"("defaultClip": "Run", "clips": [{"name": "Walk"}])",
                    "no clip \"Run\""},
        BadClipCase{"NoName", R"("clips": [{"length": 1}])", "a clip needs a name"},
        BadClipCase{"MissingNode", R"("clips": [{"name": "Walk", "tracks": [{"target": "Tail"}]}])", "Tail"}),
    [](const ::testing::TestParamInfo<BadClipCase>& info) { return std::string(info.param.name); });

} // namespace
