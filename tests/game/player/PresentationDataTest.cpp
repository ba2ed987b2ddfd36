/*
 * Checks the shipped presentation data and the loader that reads it. One test starts a level,
 * spawns an object from each listed pool and loads the templates that are fetched by name. The
 * other writes small broken templates and expects the loader to refuse them with a log entry that
 * names both file and field. Both rely on the log as well as on returned pointers, since a null
 * pointer alone doesn't tell which data was at fault.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "game/core/pools/PoolDeactivateIn.h"
#include "game/core/pools/PoolManager.h"
#include "game/player/Missile.h"
#include "tests/game/player/TankFixture.h"

using engine::Resources;
using game::Manager;
using game::Pool;

namespace {

class PresentationDataTest : public test::TankFixture {};

TEST_F(PresentationDataTest, EveryPooledEffectBlipAndArrowHasAShippedTemplate) {
    // The pools are reached through the manager, so the level has to be started before they are
    // read.
    FlatGround();
    StartLevel();
    game::PoolManager* pools = Manager::pool.Get();
    ASSERT_NE(pools, nullptr);
    for (Pool kind :
         {Pool::RadarIndicate, Pool::ShellExplosion, Pool::SmokedGroundWrap, Pool::BomberExplosion,
          Pool::MissileExplosion, Pool::Debris, Pool::MachineExplosion, Pool::SideWarningArrow}) {
        SCOPED_TRACE(std::string(game::PoolName(kind)));
        engine::Object* made = pools->Get(kind).Spawn(glm::vec3(0.f, 5.f, 0.f), engine::math::Identity());
        ASSERT_NE(made, nullptr);
        // A template may load and still lack this component, so it is checked on the spawned
        // object itself.
        EXPECT_NE(made->GetComponent<game::PoolDeactivateIn>(), nullptr);
    }
    for (const char* path : {"Missile", "Anti Missile", "Radar Circle", "TI Manager", "TI Entity"}) {
        SCOPED_TRACE(path);
        EXPECT_NE(Resources::LoadTemplate(path), nullptr);
        EXPECT_FALSE(Logged("\"" + std::string(path) + "\" not found"));
    }
    EXPECT_NE(Manager::ComponentOf<game::Missile>(Resources::Instantiate(*pools->missile.GetObject())),
              nullptr);
    // Comes last so that it also covers the spawns in the loop above.
    EXPECT_FALSE(Logged("No template for pool"));
}

TEST_F(PresentationDataTest, ADivisorOfZeroAMissingLookOrAMissingFileIsRefusedWhenTheDataLoads) {
    struct Case {
        const char* path;
        const char* json;
        // The JSON key the log has to mention.
        const char* field;
    };
    // Each entry is otherwise complete enough to reach the fault it is about. "Bad Overlay"
    // supplies both looks so that only its zero size is wrong, and "No Looks" has a valid size so
    // that the first missing look is what gets reported.
    const Case cases[] = {
        {"Bad Radar", R"({ "name": "Bad Radar", "components": [ { "type": "Radar", "size": 0 } ] })", "size"},
        {"Bad Overlay",
         R"({ "name": "Bad Overlay", "components": [ { "type": "TIManager", "indicatorSize": 0,
              "onscreenNormal": { "shader": "unlit" }, "onscreenAvoid": { "shader": "unlit" } } ] })",
         "indicatorSize"},
        {"No Looks",
         R"({ "name": "No Looks", "components": [ { "type": "TIManager", "indicatorSize": 1 } ] })",
         "onscreenNormal"},
        {"Bad Debris",
         R"({ "name": "Bad Debris", "components": [ { "type": "Debris", "gravitySet": [30, 20] } ] })",
         "gravitySet"},
        {"Lost Texture",
         R"({ "name": "Lost Texture", "components": [ { "type": "MeshRenderer", "mesh": "Quad",
              "material": { "shader": "unlit", "texture": "Markers/Nope" } } ] })",
         "texture"},
        {"Lost Picture",
         R"({ "name": "Lost Picture", "components": [ { "type": "Image", "texture": "Panels/Nope" } ] })",
         "texture"},
        {"Lost Sound",
         R"({ "name": "Lost Sound", "components": [ { "type": "AudioSource", "clip": "Effects/Nope" } ] })",
         "clip"},
        {"Bad Missile",
         R"({ "name": "Bad Missile", "components": [ { "type": "Missile", "explosion": "Nothing" } ] })",
         "explosion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Written under the same name that is loaded next, so the loader goes through its normal
        // path from file to template.
        WriteTemplate(c.path, c.json);
        EXPECT_EQ(Resources::LoadTemplate(c.path), nullptr);
        EXPECT_TRUE(Logged(std::string(c.path) + ".json")) << "the file is named";
        EXPECT_TRUE(Logged(c.field)) << "and the field";
    }
}

} // namespace
