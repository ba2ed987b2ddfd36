/*
 * Tests how Manager creates, finds and keeps the objects that game code shares. SetUp writes small
 * templates, a test then creates managers or calls the getters, and pointers, serials or object
 * counts show whether an object is new or the same. The score counter is replaced on a scene
 * switch, while the share service and the leaderboard clients live through it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/manager/GUIManager.h"
#include "game/core/pools/PoolManager.h"
#include "game/core/progress/ScoreCounter.h"
#include "game/screens/CanvasPlay.h"
#include "tests/game/core/GameCoreFixture.h"

using engine::Object;
using engine::World;
using game::Manager;
using game::ScoreCounter;

namespace {

class ManagerServicesTest : public test::GameCoreFixture {
protected:
    // The base setup runs before the first template is written. No template for the play canvas is
    // among these, and the last test depends on that.
    void SetUp() override {
        GameCoreFixture::SetUp();
        WriteTemplate("Score Counter",
                      R"({ "name": "Score Counter", "components": [ { "type": "ScoreCounter" } ] })");
        WriteTemplate("Pool", R"({ "name": "Pool", "components": [ { "type": "PoolManager" } ] })");
        WriteTemplate("GUI", R"({ "name": "GUI", "components": [ { "type": "GUIManager" } ] })");
        WriteTemplate("Share Service", R"({ "name": "Share Service" })");
        WriteTemplate("Leaderboard Client", R"({ "name": "Board" })");
    }

    // Every scene switch builds a manager of this type, the way scene data starts with one.
    static void BuildScenesWithManager(SceneType type) {
        // The type is captured by value because the builder is called later, after this function
        // has returned.
        World::SetSceneBuilder([type](const std::string&) {
            MakeManager(type);
            return true;
        });
    }
    // Runs one frame after the request, so that callers look at the world with the switch carried
    // out.
    static void Switch(const std::string& scene) {
        World::LoadScene(scene);
        Frames(1);
    }
};

TEST_F(ManagerServicesTest, AGameSceneMakesItsOwnCounterPoolAndPadsMenusDoNot) {
    MakeManager(SceneType::Menu);
    EXPECT_FALSE(Manager::scoreCounter);
    EXPECT_FALSE(Manager::pool);
    EXPECT_FALSE(Manager::gui);

    // The same static members that the Menu manager left empty must now be filled, which shows
    // that the scene type makes the difference.
    MakeManager(SceneType::Game);
    EXPECT_TRUE(Manager::scoreCounter);
    EXPECT_TRUE(Manager::pool);
    EXPECT_TRUE(Manager::gui);
}

TEST_F(ManagerServicesTest, ASharedObjectIsMadeOncePerSceneAndAgainAfterALoad) {
    BuildScenesWithManager(SceneType::Game);
    World::BuildScene("Level - 1");
    ScoreCounter* first = Manager::GetScoreCounter();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Manager::GetScoreCounter(), first);
    EXPECT_EQ(first->GetObject().Name(), "Score Counter(Clone)");
    Frames(7);
    // A score other than 0 is needed here, so that the 0 read after the switch tells a new counter
    // from the old one.
    first->score = 120;
    // The new counter may well take the freed one's address; its serial is never reused.
    const uint64_t firstSerial = first->Serial();

    // From here on first may point to a freed object, so the test goes on with the saved serial
    // alone.
    Switch("Level - 2");
    ScoreCounter* second = Manager::GetScoreCounter();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->Serial(), firstSerial) << "a new counter for the new scene";
    EXPECT_EQ(second->score, 0) << "every level counts from 0";
    Frames(1);
    EXPECT_EQ(Manager::GetScoreCounter(), second);
    // Counting the roots shows that the old counter is gone and that the repeated calls have not
    // made a second one.
    int counters = 0;
    for (Object* o : World::Roots())
        if (o->GetComponent<ScoreCounter>()) ++counters;
    EXPECT_EQ(counters, 1);
}

TEST_F(ManagerServicesTest, AnObjectThatRegistersItselfIsFoundWithoutMakingAnother) {
    game::PoolManager* placed = World::CreateObject("Placed pool")->AddComponent<game::PoolManager>();
    // Taken after the pool is placed. SetUp has written a Pool template, so a getter that made its
    // own copy would raise this count.
    const size_t before = World::ObjectCount();
    EXPECT_EQ(Manager::GetPool(), placed);
    EXPECT_EQ(World::ObjectCount(), before);
}

TEST_F(ManagerServicesTest, TheShareServiceKeepsItsObjectAcrossLoads) {
    BuildScenesWithManager(SceneType::Menu);
    Object* share = Manager::GetShareService();
    ASSERT_NE(share, nullptr);
    Switch("Menu");
    EXPECT_EQ(Manager::GetShareService(), share);
    EXPECT_FALSE(share->IsDestroyed());
}

TEST_F(ManagerServicesTest, EachLeaderboardClientIsANewKeptObjectUnderTheClientsName) {
    Manager::SetLeaderboardClient();
    Manager::SetLeaderboardClient();
    std::vector<Object*> clients;
    // The clients are found by the name that Manager gives them; the template's own name is Board.
    for (Object* o : World::Roots())
        if (o->Name() == Manager::kLeaderboardClientName) clients.push_back(o);
    ASSERT_EQ(clients.size(), 2u);
    Switch("Menu");
    EXPECT_FALSE(clients[0]->IsDestroyed());
    EXPECT_FALSE(clients[1]->IsDestroyed());
}

TEST_F(ManagerServicesTest, AMissingTemplateGivesNothingAndTriesAgainNextTime) {
    EXPECT_EQ(Manager::GetCanvasPlay(), nullptr);
    EXPECT_FALSE(Manager::canvasPlay);
    // The second call shows that a failed attempt leaves the getter usable, and the empty log
    // below that a missing template is passed over silently.
    EXPECT_EQ(Manager::GetCanvasPlay(), nullptr);
    EXPECT_TRUE(GameLog().empty());
}

} // namespace
