/*
 * Checks saved progress: the level reached, the scores per level with their medals, and a flag per
 * entity class. The level helpers take the running scene's name as input, so a test builds a scene
 * with a given name first and then calls Manager's save functions. Results are read back through
 * the load functions, or straight from the save file by tag where the stored form matters. Level
 * numbers start at 1 while stored scores are indexed from 0, so "Level - 3" has index 2.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/platform/SaveFile.h"
#include "tests/game/core/GameCoreFixture.h"

using engine::Object;
using engine::SaveFile;
using engine::World;
using game::EntityClass;
using game::Manager;

namespace {

class ProgressTest : public test::GameCoreFixture {
protected:
    // The running scene's name is all the level helpers read.
    static void InScene(const std::string& name) { World::BuildScene(name); }

    // Finishing the running level with these scores, as the level end does.
    static void Complete(const std::string& scene, int levelScore, int highScore) {
        // The scene comes first because the saves below take the level from its name.
        InScene(scene);
        Manager::SaveReachedLevel();
        Manager::SaveLevelScore(levelScore);
        Manager::SaveHighScore(highScore);
    }

    std::vector<uint8_t> FileBytes() const {
        // Binary mode keeps the bytes as stored; a file that cannot be opened gives an empty
        // vector.
        std::ifstream in(tempDir / "save.txt", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static Object* Medal() {
        Object* medal = World::CreateObject("Medal");
        for (const char* star : {"Bronze", "Silver", "Gold"})
            World::CreateObject(star, &medal->GetNode());
        return medal;
    }
    static std::vector<bool> Shown(Object* medal) {
        std::vector<bool> out;
        for (engine::Node* star : medal->GetNode().Children())
            out.push_back(star->GetObject().ActiveSelf());
        return out;
    }
};

TEST_F(ProgressTest, AFreshSaveFileHasNoProgress) {
    EXPECT_EQ(Manager::LoadReachedLevel(), 0);
    for (int i : {0, 49, 99}) {
        EXPECT_EQ(Manager::LoadLevelScore(i), 0);
        EXPECT_EQ(Manager::LoadHighScore(i), 0);
    }
    EXPECT_EQ(Manager::TotalHighScore(), 0);
    EXPECT_FALSE(Manager::LoadEntityClassBrief(EntityClass::Pawn));
}

TEST_F(ProgressTest, TheLevelNumberComesFromTheSceneNameAndIsZeroWhereThereIsNone) {
    struct Case {
        const char* scene;
        int index, arrayIndex, number;
    };
    // The index is the number after the first " - ", and the array index is one less, so -1 stands
    // for no level. "Level 12" lacks the separator: its index is 0, yet CurrentLevelNumber() still
    // finds 12.
    const Case cases[] = {
        {"Level - 1", 1, 0, 1}, {"Level - 100", 100, 99, 100}, {"Level - 7 - b", 7, 6, 7},
        {"Menu", 0, -1, 0},     {"Endless", 0, -1, 0},         {"Ending", 0, -1, 0},
        {"Level - ", 0, -1, 0}, {"Level 12", 0, -1, 12},       {"", 0, -1, 0},
    };
    for (const Case& c : cases) {
        InScene(c.scene);
        EXPECT_EQ(Manager::CurLevelIndex(), c.index) << c.scene;
        EXPECT_EQ(Manager::CurLevelArrayIndex(), c.arrayIndex) << c.scene;
        EXPECT_EQ(Manager::CurrentLevelNumber(), c.number) << c.scene;
    }
}

TEST_F(ProgressTest, ParseIntTakesOnePieceOfASplitAsAWholeNumber) {
    struct Case {
        const char* text;
        std::vector<std::string> split;
        int index, expected;
    };
    // The whole piece must be a number, though blanks around it are accepted: " 8 " gives 8 and
    // "8x" gives 0. A value too large for an int gives 0, as does an index outside the pieces,
    // such as 5 or -1. Each listed separator splits, so "a,b;7" has 7 at index 2.
    const Case cases[] = {
        {"Level - 42", {" - "}, 1, 42}, {"a,b;7", {",", ";"}, 2, 7},
        {"3,,5", {","}, 1, 0}, // an empty piece is kept, and is not a number
        {"3,,5", {","}, 2, 5},          {"-4", {","}, 0, -4},
        {" 8 ", {","}, 0, 8},           {"8x", {","}, 0, 0},
        {"99999999999", {","}, 0, 0},   {"1,2", {","}, 5, 0},
        {"1,2", {","}, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Manager::ParseInt(c.text, c.split, c.index), c.expected) << c.text;
}

TEST_F(ProgressTest, TheLevelReachedOnlyEverGrows) {
    Complete("Level - 9", 50, 100);
    Complete("Level - 5", 50, 100);
    EXPECT_EQ(Manager::LoadReachedLevel(), 9);
    // Going from 9 to 10 also shows that levels are compared as numbers; as text, "10" sorts
    // before "9".
    Complete("Level - 10", 50, 100);
    EXPECT_EQ(Manager::LoadReachedLevel(), 10);
}

TEST_F(ProgressTest, ALevelsScoresAreFixedByItsFirstCompletion) {
    Object* medal = Medal();
    Complete("Level - 3", 40, 120);
    Complete("Level - 3", 90, 300);
    EXPECT_EQ(Manager::LoadLevelScore(2), 40);
    EXPECT_EQ(Manager::LoadHighScore(2), 120);
    // The kept score of 40 is above 35 but not above 70, hence two stars; 90 would have given
    // three.
    Manager::SetMedal(&medal->GetNode(), Manager::LoadLevelScore(2));
    EXPECT_EQ(Shown(medal), (std::vector<bool>{true, true, false}));

    // A completion with less than one hit point stored 0, which the next one replaces.
    Complete("Level - 4", 0, 0);
    Complete("Level - 4", 61, 80);
    EXPECT_EQ(Manager::LoadLevelScore(3), 61);
    EXPECT_EQ(Manager::LoadHighScore(3), 80);
}

TEST_F(ProgressTest, OutsideTheLevelsNoLevelScoreIsWritten) {
    Complete("Endless", 70, 500);
    EXPECT_EQ(Manager::TotalHighScore(), 0);
    EXPECT_EQ(Manager::LoadReachedLevel(), 0);
    // Endless has array index -1, so this is the tag a save without a range check would have
    // written.
    EXPECT_FALSE(SaveFile::Default().Exists("save.txt?tag=LevelScore-1"));
}

TEST_F(ProgressTest, TheMedalShowsOneStarAbove0TwoAbove35ThreeAbove70) {
    struct Case {
        int score;
        std::vector<bool> shown;
    };
    // The limits are exclusive: 35 still gives one star and 70 two, while 36 and 71 add the next.
    const Case cases[] = {{0, {false, false, false}},
                          {35, {true, false, false}},
                          {36, {true, true, false}},
                          {70, {true, true, false}},
                          {71, {true, true, true}}};
    Object* medal = Medal();
    for (const Case& c : cases) {
        Manager::SetMedal(&medal->GetNode(), c.score);
        EXPECT_EQ(Shown(medal), c.shown) << c.score;
    }
    // A medal with fewer children shows what it has.
    Object* small = World::CreateObject("Small");
    World::CreateObject("Only", &small->GetNode());
    // A score worth three stars must stop at the single child, and a null medal must be passed
    // over without a crash.
    Manager::SetMedal(&small->GetNode(), 100);
    Manager::SetMedal(nullptr, 100);
    EXPECT_TRUE(small->GetNode().GetChild(0)->GetObject().ActiveSelf());
}

TEST_F(ProgressTest, TheTotalAddsEveryLevelAndSurvivesAnEditedFile) {
    Complete("Level - 1", 10, 100);
    Complete("Level - 100", 10, 250);
    EXPECT_EQ(Manager::TotalHighScore(), 350);

    SaveFile& file = SaveFile::Default();
    file.SaveInt("save.txt?tag=HighScore5", -1000);
    EXPECT_EQ(Manager::TotalHighScore(), 350) << "a negative score adds nothing";
    // Ten scores of the largest int would overflow a plain int sum, so the total has to stop at
    // that maximum.
    for (int i = 10; i < 20; ++i)
        file.SaveInt("save.txt?tag=" + Manager::TagnameHighScore(i), std::numeric_limits<int>::max());
    EXPECT_EQ(Manager::TotalHighScore(), std::numeric_limits<int>::max());

    // A stored value beyond the last level is brought down to 100.
    file.SaveInt("save.txt?tag=CurReachedLevel", 5000);
    EXPECT_EQ(Manager::LoadReachedLevel(), 100);
}

TEST_F(ProgressTest, KeysAreTheNamesFollowedByTheIndexOrTheKindsMemberName) {
    EXPECT_EQ(Manager::TagnameHighScore(0), "HighScore0");
    EXPECT_EQ(Manager::TagnameLevelScore(42), "LevelScore42");

    Complete("Level - 1", 33, 77);
    EXPECT_EQ(SaveFile::Default().LoadInt("save.txt?tag=HighScore0"), 77);
    EXPECT_EQ(SaveFile::Default().LoadInt("save.txt?tag=LevelScore0"), 33);

    Manager::SaveEntityClassBrief(EntityClass::Pawn);
    Manager::SaveEntityClassBrief(EntityClass::UF_Walker21);
    EXPECT_TRUE(SaveFile::Default().LoadBool("save.txt?tag=entityClassBriefInfoPawn"));
    EXPECT_TRUE(SaveFile::Default().LoadBool("save.txt?tag=entityClassBriefInfoUF_Walker21"));
    EXPECT_TRUE(Manager::LoadEntityClassBrief(EntityClass::Pawn));
    EXPECT_FALSE(Manager::LoadEntityClassBrief(EntityClass::Scout));
}

TEST_F(ProgressTest, TheLevelReachedIsWrittenInTheSaveFilesExactLayout) {
    // SaveReachedLevel() is called on its own so that no score tags join the file.
    InScene("Level - 12");
    Manager::SaveReachedLevel();
    std::vector<uint8_t> expected = {0x7E, 0x0F};
    // The stored tag is the part after "save.txt?tag=". Comparing the whole file also catches
    // extra or missing bytes.
    for (char c : std::string("CurReachedLevel"))
        expected.push_back(static_cast<uint8_t>(c));
    for (uint8_t b : {0x0A, 0x00, 0x00, 0x00, 0xFF, 0x56, 0x08, 0xA8, 0xE2, 0x0C, 0x00, 0x00, 0x00, 0x7B})
        expected.push_back(b);
    EXPECT_EQ(FileBytes(), expected);
}

} // namespace
