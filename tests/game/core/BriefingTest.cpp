/*
 * Checks the two kinds of briefing the manager gives: a spoken hint chosen by scene name, and a
 * side notice for the first unit of each kind. The hint tests build a named scene, start a manager
 * in it and listen for the operator's voice as frames pass. The kind tests ask for a briefing and
 * then read the flag that marks the kind as briefed. That flag lives in the save file, so it
 * decides whether a later request shows anything.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Clock.h"
#include "engine/platform/SaveFile.h"
#include "engine/platform/Screen.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Text.h"
#include "game/core/manager/Manager.h"
#include "game/screens/CanvasSideNotice.h"
#include "tests/game/core/GameCoreFixture.h"

using engine::Audio;
using engine::World;
using game::EntityClass;
using game::Manager;

namespace {

class BriefingTest : public test::GameCoreFixture {
protected:
    // An empty scene of that name with a game manager, which starts the level briefing.
    Manager* InScene(const std::string& name) {
        World::BuildScene(name);
        // Removes a manager the scene may have brought along, so that the hint timing belongs to
        // the one made below. The frame in between separates the removal from the new manager.
        for (engine::Object* o : World::AllObjects())
            if (o->GetComponent<Manager>()) World::Destroy(o);
        Frames(1);
        return MakeManager(SceneType::Game);
    }
    // Searches the clip names of the audio voices, so a fragment such as "Sir" is enough.
    static bool OperatorSaid(const std::string& line) {
        for (const Audio::VoiceInfo& v : Audio::Voices())
            if (v.clip.find(line) != std::string::npos) return true;
        return false;
    }
    static bool Briefed(EntityClass c) { return Manager::LoadEntityClassBrief(c); }
};

TEST_F(BriefingTest, ThreeEarlyLevelsHaveAHintAndEveryOtherSceneNone) {
    struct Case {
        const char* scene;
        const char* text;
    };
    // "Level - 18" begins with "Level - 1", so matching by prefix would wrongly give it the first
    // level's hint.
    for (const Case c : {Case{"Level - 1", "Eliminate targets before they approach the hull"},
                         Case{"Level - 2", ""},
                         Case{"Level - 3", "Dodge missiles by moving sideways from enemies"},
                         Case{"Level - 8", "Hide behind terrains using the breaks at the bottom left"},
                         Case{"Level - 18", ""}, Case{"Endless", ""}, Case{"Menu", ""}}) {
        SCOPED_TRACE(c.scene);
        World::BuildScene(c.scene);
        EXPECT_EQ(Manager::GetLevelBriefing(), c.text);
    }
}

TEST_F(BriefingTest, TheOperatorGivesTheHintFourSecondsInAndOnlyOnceAHelpPageIsClosed) {
    InScene("Level - 1");
    // Silent at frame 238 and heard by frame 240, which is 4 seconds at 60 frames a second.
    Frames(60 * 4 - 2);
    EXPECT_FALSE(OperatorSaid("Sir"));
    Frames(2);
    EXPECT_TRUE(OperatorSaid("Sir"));

    Restart();
    Manager* manager = InScene("Level - 1");
    manager->isLevelBreifingProhibited = true;
    // Two seconds beyond the usual moment, so silence here comes from the prohibition and not from
    // being early.
    Frames(60 * 6);
    EXPECT_FALSE(OperatorSaid("Sir")) << "the help page is up";
    manager->isLevelBreifingProhibited = false;
    // With a check every second the next one is at most 60 frames away; one more frame covers the
    // boundary.
    Frames(60 + 1);
    EXPECT_TRUE(OperatorSaid("Sir")) << "at the next 1-s check";

    Restart();
    InScene("Level - 2");
    // This level's hint is empty, so nothing may be spoken even well after the 4 seconds.
    Frames(60 * 6);
    EXPECT_FALSE(OperatorSaid("Sir"));
}

TEST_F(BriefingTest, AKindIsBriefedOncePerSaveAndKindsWithoutATextStoreTheirFlagToo) {
    ASSERT_FALSE(Briefed(EntityClass::Pawn));
    // With false the stored flag is respected; true asks for the notice even when the kind was
    // briefed before.
    Manager::SetSideNoticeInfoOnEntityClass(EntityClass::Pawn, false);
    EXPECT_TRUE(Briefed(EntityClass::Pawn));
    // Reads the key directly, which pins its spelling in existing saves. A missing key counts as
    // false and fails the check.
    EXPECT_TRUE(engine::SaveFile::Default()
                    .TryLoadBool(std::string(Manager::kSaveAddress) + "entityClassBriefInfoPawn")
                    .value_or(false));

    // Kinds without a text store their flag too.
    for (EntityClass quiet : {EntityClass::User, EntityClass::ScarabShell, EntityClass::UF_Mothership7}) {
        EXPECT_EQ(Manager::GetBriefingClass(quiet), "");
        Manager::SetSideNoticeInfoOnEntityClass(quiet, false);
        EXPECT_TRUE(Briefed(quiet));
    }
    // The flag survives a new run of the program on the same save file.
    engine::SaveFile::ResetDefault();
    EXPECT_TRUE(Briefed(EntityClass::Pawn));
    EXPECT_FALSE(Briefed(EntityClass::Soldier));
}

TEST_F(BriefingTest, TheFirstUnitOfAKindIsBriefedInTheSideNoticeHeadedByItsName) {
    engine::Screen::SetSize(1280, 720);
    MakeManager(SceneType::Game);
    game::CanvasSideNotice* notice = Manager::GetCanvasSideNotice();
    ASSERT_NE(notice, nullptr);
    Manager::SetSideNoticeInfoOnEntityClass(EntityClass::Pawn, false);
    ASSERT_TRUE(engine::World::RunUntil([&] { return notice->IsShowing(); }, 120));
    EXPECT_EQ(notice->header->GetText(), "Pawn");
    EXPECT_NE(notice->content->GetText().find("Weakest melee class, minor attributes"), std::string::npos);
    EXPECT_FLOAT_EQ(notice->duration, 18.f);

    // Shown once per save: the next Pawn asks for nothing, a template asking every time does.
    Frames(60 * 19);
    ASSERT_FALSE(notice->IsShowing());
    Manager::SetSideNoticeInfoOnEntityClass(EntityClass::Pawn, false);
    // Waits the same 120 frames that were enough for the first notice, so a late one would be
    // caught.
    EXPECT_FALSE(engine::World::RunUntil([&] { return notice->IsShowing(); }, 120));
    Manager::SetSideNoticeInfoOnEntityClass(EntityClass::Pawn, true);
    EXPECT_TRUE(engine::World::RunUntil([&] { return notice->IsShowing(); }, 120));
}

TEST_F(BriefingTest, EveryKindWithAUnitHasItsTextAndValuesOutsideTheKindsHaveNone) {
    EXPECT_EQ(Manager::GetBriefingClass(EntityClass::Pawn), "Weakest melee class, minor attributes");
    EXPECT_EQ(Manager::GetBriefingClass(EntityClass::Kraken), "Elite class, moves slow, weakspots are its eyes");
    EXPECT_EQ(Manager::GetBriefingClass(EntityClass::UF_Bomber8), "Pirate, has missle system, dangerous with heavy payloads");
    // Total is one past the last kind, and -1 and 400 lie outside the enum's range; each must give
    // an empty text and not index past a table.
    EXPECT_EQ(Manager::GetBriefingClass(EntityClass::Total), "");
    EXPECT_EQ(Manager::GetBriefingClass(static_cast<EntityClass>(-1)), "");
    EXPECT_EQ(Manager::GetBriefingClass(static_cast<EntityClass>(400)), "");
    int briefed = 0;
    for (int i = 0; i < static_cast<int>(EntityClass::Total); ++i)
        if (!Manager::GetBriefingClass(static_cast<EntityClass>(i)).empty()) ++briefed;
    // Adding a kind with a text changes this number, so the two must be updated together.
    EXPECT_EQ(briefed, 35) << "all kinds but the tank, the shell and the two motherships";
}

} // namespace
