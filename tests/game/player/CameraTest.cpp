#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/input/InputScript.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/Services.h"
#include "engine/ui/GuiLayer.h"
#include "game/core/settings/Option.h"
#include "game/player/Pad.h"
#include "tests/game/player/TankFixture.h"

using engine::InputScript;
using engine::Key;
using engine::World;
using game::Manager;
using game::ThirdPersonCamera;

namespace {

class CameraRigTest : public test::TankFixture {
protected:
    // The turn from a to b seen from above, in degrees: positive to the right.
    static float Turn(glm::vec3 a, glm::vec3 b) { return Manager::GetAngleDotCrossed(a, b); }

    game::Pad* MakePad(const std::string& name) {
        return World::CreateObject(name)->AddComponent<game::Pad>();
    }
};

TEST_F(CameraRigTest, RegistersItselfAndTheTankWhenCreated) {
    StartLevel();
    ThirdPersonCamera* camera = rig();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(manager->user.Get(), hull());
    EXPECT_EQ(ThirdPersonCamera::mainCamRef.Get(), camera->mainCam.Get());
    EXPECT_TRUE(camera->mainCam->isMain);
    EXPECT_NE(manager->UILayer.Get(), nullptr) << "the pads hit-test against the camera's GUI layer";
    EXPECT_TRUE(static_cast<bool>(hull()->damagedEffect));
    EXPECT_NEAR(camera->initialYAngle, engine::math::EulerAngles(tank()->t->Rotation()).y, 1e-3f);
    EXPECT_LT(engine::math::Angle(camera->initialTForward, tank()->t->Right()), 0.01f)
        << "the rig's camera faces the root's right axis";
}

TEST_F(CameraRigTest, MouseLookTurnsByPixelsOfMotionOverTheWindowWidthAndSpaceAimsFinely) {
    struct Case {
        const char* what;
        float sensi;
        bool fineAim;
        float expectedDegrees;
    };
    // 128 pixels of motion x (sensitivity + 0.5) / 1280 pixels x 480 degrees: a full-width drag
    // turns 480 degrees at the default sensitivity.
    const std::vector<Case> cases = {
        {"default sensitivity", 0.5f, false, 48.f},
        {"full sensitivity", 1.f, false, 72.f},
        {"lowest sensitivity", 0.f, false, 24.f},
        {"Space held: a tenth", 0.5f, true, 4.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        StartParked();
        game::Option::sensi = c.sensi;
        if (c.fineAim) {
            InputScript::PressKey(Key::Space);
            Frames(1); // fine aim takes hold from the next look step
        }
        const glm::vec3 before = ViewForward();
        InputScript::MoveMouseBy({128.f, 0.f});
        Frames(1);
        EXPECT_NEAR(Turn(before, ViewForward()), c.expectedDegrees, 2e-3f);
        InputScript::MoveMouseBy({-64.f, 0.f});
        const glm::vec3 middle = ViewForward();
        Frames(1);
        EXPECT_NEAR(Turn(middle, ViewForward()), -0.5f * c.expectedDegrees, 2e-3f) << "left turns left";
    }
}

TEST_F(CameraRigTest, TheViewStaysBetween15DegreesBelowAnd35AboveTheHorizonWithoutRoll) {
    StartParked();
    ThirdPersonCamera* camera = rig();
    InputScript::MoveMouseBy({0.f, 5000.f});
    Frames(1);
    EXPECT_NEAR(camera->Elevation(), 35.f, 1e-3f) << "mouse up raises the view, up to 35 degrees";
    InputScript::MoveMouseBy({0.f, -9000.f});
    Frames(1);
    EXPECT_NEAR(camera->Elevation(), -15.f, 1e-3f);

    // A pivot already beyond a limit is brought back to it by the next step that pushes further.
    camera->parent->RotateAround(camera->parent->Position(), camera->parent->Right(), 10.f);
    InputScript::MoveMouseBy({40.f, 0.f});
    Frames(1);
    EXPECT_NEAR(camera->Elevation(), -25.f, 1e-3f) << "a sideways look leaves the pitch as it is";
    InputScript::MoveMouseBy({0.f, -10.f});
    Frames(1);
    EXPECT_NEAR(camera->Elevation(), -15.f, 1e-3f);
    camera->parent->RotateAround(camera->parent->Position(), camera->parent->Right(), -60.f);
    InputScript::MoveMouseBy({30.f, 10.f});
    Frames(1);
    EXPECT_NEAR(camera->Elevation(), 35.f, 1e-3f);
    EXPECT_NEAR(camera->parent->Right().y, 0.f, 1e-5f) << "no roll";
}

TEST_F(CameraRigTest, EscapeTogglesPauseUnlessPausingIsProhibited) {
    StartLevel();
    InputScript::TapKey(Key::Escape);
    Frames(2);
    EXPECT_TRUE(manager->isPaused);
    InputScript::TapKey(Key::Escape);
    Frames(2);
    EXPECT_FALSE(manager->isPaused) << "Escape also resumes";

    manager->isPauseProhibited = true;
    InputScript::TapKey(Key::Escape);
    Frames(2);
    EXPECT_FALSE(manager->isPaused);
}

// The heading stick is turned by a quarter turn plus the tank root's yaw; with the rig facing the
// root's right axis, "up" steers where the view looks, however the view has turned since.
TEST_F(CameraRigTest, TheHeadingStickSteersRelativeToTheView) {
    struct Case {
        const char* what;
        glm::vec2 stick;
        float viewTurn;
        bool towardsRight;
    };
    const std::vector<Case> cases = {
        {"up, as the level starts", {0.f, 80.f}, 0.f, false},
        {"up, after the view turned right", {0.f, 80.f}, 70.f, false},
        {"up, after the view turned left", {0.f, 80.f}, -130.f, false},
        {"right", {80.f, 0.f}, 40.f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        engine::Services::SetMobileOverride(true);
        StartParked();
        game::Pad* move = MakePad("Move Pad");
        manager->dpad = move;
        rig()->parent->RotateAround(rig()->parent->Position(), glm::vec3(0.f, 1.f, 0.f), c.viewTurn);
        move->isActive = true;
        move->initialTouchPos = {200.f, 200.f};
        move->position = move->initialTouchPos + c.stick;
        Frames(1);
        const glm::vec3 wanted = c.towardsRight ? ViewRight() : ViewForward();
        EXPECT_LT(engine::math::Angle(hull()->movingDirection, wanted), 0.1f);
    }
}

TEST_F(CameraRigTest, ALookTouchTurnsByItsMovementAfterItsFirstFrame) {
    engine::Services::SetMobileOverride(true);
    StartParked();
    game::Pad* look = MakePad("Look Pad");
    manager->rpad = look;
    look->isActive = true;
    look->initialTouchPos = {600.f, 200.f};
    look->touch.position = {600.f, 200.f};
    const glm::vec3 start = ViewForward();
    Frames(1);
    EXPECT_NEAR(Turn(start, ViewForward()), 0.f, 1e-4f) << "where the touch began is where the look starts";
    look->touch.position = {700.f, 200.f};
    Frames(1);
    EXPECT_NEAR(Turn(start, ViewForward()), 100.f / 1280.f * 480.f, 1e-3f);
    EXPECT_EQ(rig()->extraSensi, 0);

    // A touch that begins in the upper half of the screen aims finely from the next step on.
    look->initialTouchPos = {600.f, 500.f};
    Frames(1);
    EXPECT_EQ(rig()->extraSensi, ThirdPersonCamera::kExtraSensi);
}

TEST_F(CameraRigTest, SomethingBetweenTheCameraAndThePointAheadPullsItIn) {
    StartParked();
    ThirdPersonCamera* camera = rig();
    engine::Node* holder = camera->camHolder.Get();
    engine::Node* child = camera->childCamHolder.Get();
    Frames(1);
    const glm::vec3 f = holder->Forward();
    // A wall half a unit thick whose near face is 2 units ahead of the camera: the ray from 3 units
    // ahead meets it after 1 unit, so the camera comes 3 units in, turned 15 degrees aside.
    engine::Object* wall = World::CreateObject("Wall");
    wall->SetLayer(engine::Layers::NameToLayer("Obstacle"));
    wall->GetNode().SetPosition(holder->Position() + f * 1.75f);
    wall->GetNode().SetRotation(holder->Rotation());
    wall->AddComponent<engine::BoxCollider>(glm::vec3(4.f, 4.f, 0.5f));
    Frames(1);
    const glm::vec3 pulled = child->Position() - holder->Position();
    EXPECT_NEAR(glm::length(pulled), 3.f, 1e-3f);
    EXPECT_NEAR(Turn(f, pulled), -15.f, 0.05f);

    World::Destroy(wall);
    const float gap = glm::length(child->Position() - holder->Position());
    Frames(1);
    EXPECT_NEAR(glm::length(child->Position() - holder->Position()), gap * (1.f - 5.f / 60.f), 1e-3f)
        << "and eases back by 5 x the frame time of the gap";
}

TEST_F(CameraRigTest, GroundInTheWayPullsTheCameraInOnlyWhenItLooksUp) {
    // Ground between a camera that looks down and the point ahead is the view itself; for one that
    // looks up it is in the way, as anything else is either way.
    struct Case {
        const char* what;
        float pitch; // degrees above the horizon
        const char* layer;
        bool isPulledIn;
        // A second box between the first and the camera, when named.
        const char* nearerLayer = nullptr;
    };
    const Case cases[] = {
        {"looking down, a wall", -10.f, "Obstacle", true},
        {"looking down, the ground", -10.f, "Ground", false},
        {"looking up, the ground", 20.f, "Ground", true},
        {"looking up, a wall", 20.f, "Obstacle", true},
        {"looking down, a wall with the ground nearer the camera", -10.f, "Obstacle", false, "Ground"},
        {"looking down, the ground with a wall nearer the camera", -10.f, "Ground", false, "Obstacle"},
        {"looking down, a wall with a nearer wall", -10.f, "Obstacle", true, "Obstacle"},
    };
    StartParked();
    ThirdPersonCamera* camera = rig();
    engine::Node* pivot = camera->parent.Get();
    engine::Node* holder = camera->camHolder.Get();
    engine::Node* child = camera->childCamHolder.Get();
    ASSERT_TRUE(pivot && holder && child);
    for (const Case& c : cases) {
        const glm::vec3 flat = glm::normalize(Manager::Vector2D(pivot->Forward()));
        pivot->SetRotation(engine::math::LookRotation(
            flat * std::cos(glm::radians(c.pitch)) + glm::vec3(0.f, std::sin(glm::radians(c.pitch)), 0.f)));
        // Settled with nothing in the way: the camera sits at its holder.
        Frames(120);
        const glm::vec3 f = holder->Forward();
        ASSERT_EQ(f.y > 0.f, c.pitch > 0.f) << c.what;
        engine::Object* wall = World::CreateObject("Wall");
        wall->SetLayer(engine::Layers::NameToLayer(c.layer));
        wall->GetNode().SetPosition(holder->Position() + f * 1.75f);
        wall->GetNode().SetRotation(holder->Rotation());
        wall->AddComponent<engine::BoxCollider>(glm::vec3(4.f, 4.f, 0.5f));
        engine::Object* nearer = nullptr;
        if (c.nearerLayer) {
            nearer = World::CreateObject("Nearer");
            nearer->SetLayer(engine::Layers::NameToLayer(c.nearerLayer));
            nearer->GetNode().SetPosition(holder->Position() + f * 0.75f);
            nearer->GetNode().SetRotation(holder->Rotation());
            nearer->AddComponent<engine::BoxCollider>(glm::vec3(4.f, 4.f, 0.5f));
        }
        Frames(1);
        const float gap = glm::length(child->Position() - holder->Position());
        // The camera comes in by what the ray met first, the wall 2 units ahead of it.
        if (c.isPulledIn)
            EXPECT_NEAR(gap, 3.f, 1e-2f) << c.what;
        else
            EXPECT_LT(gap, 0.1f) << c.what;
        World::Destroy(wall);
        if (nearer) World::Destroy(nearer);
    }
}

} // namespace
