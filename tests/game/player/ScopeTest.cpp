// The scope of the shipped tank: it opens over an enemy ahead of the view and closes otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/NullBackend.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Gui.h"
#include "game/player/ZoomCamera.h"
#include "tests/game/player/TankFixture.h"

using engine::World;
using game::Manager;
using game::ZoomCamera;

namespace {

class ScopeTest : public test::TankFixture {
protected:
    // Null before the level has made its tank, so tests call StartParked() first.
    ZoomCamera* scope() const {
        return tank() ? tank()->GetObject().GetComponentInChildren<ZoomCamera>() : nullptr;
    }
    // An enemy `degrees` to the right of the view's heading, `distance` from the tank.
    game::Entity* EnemyOffHeading(float degrees, float distance = 40.f) {
        // The bearing is taken from the view, not the hull, and the distance from the tank's root.
        // The rig and the tank are dereferenced unchecked, so a level must be running.
        const glm::vec3 direction = Manager::GetVectorRotatedAlongY(ViewForward(), degrees);
        return Enemy(tank()->t->Position() + direction * distance);
    }
    // Adding 0.5 before the cast rounds to the nearest whole frame at 60 per second: 0.25 s gives
    // 15.5, cut to 15 frames.
    static void RunSeconds(float seconds) { Frames(static_cast<int>(seconds * 60.f + 0.5f)); }
    // The heights of this frame's GUI quads drawn with a texture.
    static std::vector<float> QuadHeights(const std::shared_ptr<engine::Texture>& texture) {
        std::vector<float> heights;
        // Textures are matched by pointer, so only quads drawn with this very texture object
        // count. An empty result means none was drawn in the last frame.
        for (const engine::ScreenQuad& q : engine::Renderer::Null()->LastFrame().quads)
            if (q.texture == texture) heights.push_back(q.rect.w);
        return heights;
    }
};

TEST_F(ScopeTest, StartsClosedWithItsCameraOff) {
    StartParked();
    ZoomCamera* z = scope();
    ASSERT_NE(z, nullptr) << "the shipped tank carries the scope";
    ASSERT_NE(z->cam.Get(), nullptr);
    EXPECT_GT(z->initialViewRect.w, 0.f) << "the template's rectangle is kept";
    EXPECT_FALSE(z->cam->Enabled());
    EXPECT_NE(z->cam.Get(), engine::Camera::Main()) << "the player camera stays the main one";
    RunSeconds(1.f);
    EXPECT_FALSE(z->cam->Enabled());
    EXPECT_FLOAT_EQ(z->cam->rect.w, z->minViewHeight) << "closed to a line";
}

TEST_F(ScopeTest, OpensForAnEnemyJustInsideTwentyDegreesOfTheViewOnly) {
    struct Case {
        float degrees;
        bool opens;
        // A second enemy this far off the heading, nearer than the first; none when NaN.
        float nearerDegrees = std::nanf("");
    };
    // 19 and 21 degrees bracket the limit on either side of the heading. In the last row both
    // enemies are outside, so being nearer does not help.
    const std::vector<Case> cases = {
        {19.f, true},  {-19.f, true}, {21.f, false}, {-21.f, false}, {0.f, true},
        // Whichever of two is the nearer, one inside the cone opens it.
        {10.f, true, 60.f}, {60.f, true, -10.f}, {60.f, false, -40.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        SCOPED_TRACE(c.nearerDegrees);
        // A fresh level per case, so that enemies of the case before cannot open the scope.
        Restart();
        StartParked();
        EnemyOffHeading(c.degrees);
        // NaN compares unequal even to itself, so only isnan can tell that no second enemy is
        // wanted.
        if (!std::isnan(c.nearerDegrees)) EnemyOffHeading(c.nearerDegrees, 20.f);
        ZoomCamera* z = scope();
        // The decision is read early from isActive. The camera's rectangle opens gradually and is
        // read only after a further 1.5 s.
        RunSeconds(0.25f);
        EXPECT_EQ(z->isActive, c.opens);
        RunSeconds(1.5f);
        EXPECT_EQ(z->cam->Enabled(), c.opens);
        if (c.opens) {
            EXPECT_NEAR(z->cam->rect.w, z->initialViewRect.w, 1e-3f) << "fully open";
            EXPECT_NEAR(z->cam->rect.y, z->initialViewRect.y, 1e-3f);
        }
    }
}

TEST_F(ScopeTest, ClosesToItsMiddleLineWithTheBorderNeverTallerThanTheScope) {
    StartParked();
    game::Entity* enemy = EnemyOffHeading(5.f);
    ZoomCamera* z = scope();
    RunSeconds(2.f);
    ASSERT_TRUE(z->cam->Enabled());
    const std::vector<float> open = QuadHeights(z->bg);
    ASSERT_EQ(open.size(), 1u);
    const float pixelHeight = static_cast<float>(z->cam->PixelRect().w);
    // The border exceeds the view by two strips, each the 1280 pixel screen width over the
    // divisor: a divisor of 20 would give 64 each, 128 in all.
    EXPECT_FLOAT_EQ(open[0], pixelHeight + 2.f * static_cast<float>(1280 / z->bgBorderPercent));

    World::Destroy(&enemy->GetObject());
    bool isBorderHeld = true;
    // At most two seconds of closing, cut short once the camera goes off. The check after the loop
    // catches one that never does.
    for (int frame = 0; frame < 120 && z->cam->Enabled(); ++frame) {
        Frames(1);
        const std::vector<float> border = QuadHeights(z->bg);
        // While closing, a border strip may be no taller than the view itself, so the whole is at
        // most three view heights: 30 pixels for a view of 10.
        if (!z->isActive && !border.empty())
            isBorderHeld = isBorderHeld && border[0] <= 3.f * static_cast<float>(z->cam->PixelRect().w) + 1e-3f;
    }
    EXPECT_TRUE(isBorderHeld);
    EXPECT_FALSE(z->cam->Enabled());
    RunSeconds(2.f);
    // Closing shrinks towards the middle, so y ends half a height further on: 0.6 with a height of
    // 0.3 ends at 0.75.
    EXPECT_NEAR(z->cam->rect.y, z->initialViewRect.y + z->initialViewRect.w * 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(z->cam->rect.w, z->minViewHeight);
    EXPECT_TRUE(QuadHeights(z->bg).empty()) << "nothing is drawn for a closed scope";
}

TEST_F(ScopeTest, StaysClosedWhileThePlayerCannotSteer) {
    StartParked();
    EnemyOffHeading(0.f);
    // The enemy stands dead ahead, which opens the scope in the cases above, so only this flag can
    // keep it closed.
    manager->hasEnded = true;
    RunSeconds(1.f);
    EXPECT_FALSE(scope()->isActive);
    EXPECT_FALSE(scope()->cam->Enabled());
}

TEST_F(ScopeTest, ATemplateWithoutABorderDivisorIsRefused) {
    WriteTemplate("Bad Scope", R"({"name": "Bad Scope", "components": [
        {"type": "Camera"}, {"type": "ZoomCamera", "cam": ".", "bgBorderPercent": 0}]})");
    EXPECT_EQ(engine::Resources::Instantiate("Bad Scope"), nullptr);
    EXPECT_TRUE(Logged("bgBorderPercent must be above 0")) << testing::PrintToString(FullLog());
}

} // namespace
