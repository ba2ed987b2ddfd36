/*
 * Checks how units sense distance, move, turn, follow the ground and aim a lob. One group of tests
 * calls the unit directly and compares with numbers worked out by hand. The other takes the same
 * steps twice, once written to the node one by one and once on a game::PivotPose that is put on
 * the node by a final Write(), and wants the two results equal to the last bit. Steps depend on
 * Clock::DeltaTime(), so such tests run a frame before they read it. Ground tests add a sloping
 * mesh, and its height and normal are known exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"
#include "game/core/units/PivotPose.h"
#include "game/core/util/DebugLog.h"
#include "tests/game/core/GameCoreFixture.h"

using engine::Clock;
using engine::World;
using game::Entity;
using game::Manager;

namespace {

// Uses a menu scene, in which the manager does not run its once-a-second enemy check, so frames
// can pass without it. A test that calls Restart() has to make the manager again itself.
class MovementTest : public test::GameCoreFixture {
protected:
    void SetUp() override {
        GameCoreFixture::SetUp();
        MakeManager(SceneType::Menu);
    }

    // A plain unit that has not been registered: these operations do not need the registry.
    static Entity* Unit(glm::vec3 position, float range = 0.f, float speed = 0.f) {
        // Range and speed default to 0, so a test that needs to sense or walk must pass them;
        // others cannot come to depend on them unnoticed.
        return MakeUnit(WithStats(Bug("Unit", position), range, speed));
    }
    // Replaces whatever setup the recipe already had. The two values are captured by copy because
    // the setup runs later, when the unit is made, and by then the parameters are gone.
    static UnitRecipe WithStats(UnitRecipe recipe, float range, float speed) {
        recipe.setup = [range, speed](Entity& e) {
            e.range = range;
            e.speed = speed;
        };
        return recipe;
    }

    // Ground rising to the right: y = x / 2 for x from -50 to 50, 40 units deep.
    static void Slope() {
        engine::Object* o = World::CreateObject("Slope");
        // The mesh goes on the Ground layer, the one that Manager::layerGround is the mask of.
        o->SetLayer(engine::Layers::NameToLayer("Ground"));
        // Two triangles share one flat quad and wind the same way, so the normal is the same
        // wherever a probe hits. Beyond x = 50 or z = 20 there is no ground at all, which the hole
        // test relies on.
        o->AddComponent<engine::MeshCollider>(
            std::vector<glm::vec3>{
                {-50.f, -25.f, -20.f}, {50.f, 25.f, -20.f}, {50.f, 25.f, 20.f}, {-50.f, -25.f, 20.f}},
            std::vector<uint32_t>{0, 1, 2, 0, 2, 3});
    }
};

// ---- Range sensing ----

TEST_F(MovementTest, TheRangeIsMeasuredSquaredToTheTargetsNearSurface) {
    Entity* unit = Unit({0.f, 0.f, 0.f}, 20.f);
    Entity* target = MakeUnit(Tank({25.f, 0.f, 0.f}));
    target->size = 10.f;

    // Half the size comes off the distance: 25 - 5 = 20, and 20 squared is 400. The range test is
    // strict, so a unit exactly at its range is out of it; at 24.9 the square is 396.01 and it is
    // in.
    unit->SetTarget(target);
    EXPECT_FLOAT_EQ(unit->distanceToTarget, 400.f);
    EXPECT_FALSE(unit->isTargetInRange) << "400 is not below 20 squared";

    target->t->SetPosition({24.9f, 0.f, 0.f});
    unit->SetTarget(target);
    EXPECT_TRUE(unit->isTargetInRange);

    // The near surface is taken at the unit's own centre height: a target high above is still near.
    target->t->SetPosition({15.f, 500.f, 0.f});
    unit->SetTarget(target);
    EXPECT_FLOAT_EQ(unit->distanceToTarget, 100.f);

    // An odd value that no measurement here would give, so that a rewrite of the field by the null
    // target would be noticed.
    unit->distanceToTarget = 1234.f;
    unit->SetTarget(nullptr);
    EXPECT_FALSE(unit->isTargetInRange);
    EXPECT_EQ(unit->distanceToTarget, 1234.f) << "without a target the last distance stays";
}

TEST_F(MovementTest, CloseUnarmedUnitsRecheckEveryFrameOthersOnceASecond) {
    struct Case {
        const char* what;
        bool canShoot;
        float distanceToTarget;
        int checksIn100Frames;
    };
    // 100 frames are about 1.67 seconds and pass the one-second mark once, hence the single check.
    // The limit is kept as a square, 150 x 150 = 22500, and is strict.
    const Case cases[] = {
        {"unarmed, just inside 150", false, 22499.f, 100},
        {"unarmed, at 150", false, 22500.f, 1},
        {"armed, close", true, 100.f, 1},
    };
    for (const Case& c : cases) {
        // This also takes away the manager made in SetUp, which is why one is made again for each
        // case.
        Restart();
        MakeManager(SceneType::Menu);
        Entity* unit = Unit({0.f, 0.f, 0.f}, 1000.f);
        unit->canShoot = c.canShoot;
        unit->target = MakeUnit(Tank({10000.f, 0.f, 0.f}));
        Frames(30);
        // Starts the one-second wait from now, so the count does not depend on when the unit was
        // made.
        unit->checkDistTime = static_cast<float>(Clock::Time());
        int checks = 0;
        for (int i = 0; i < 100; ++i) {
            Frames(1);
            // Taken after the frame has run, so a change of the time stamp can only come from the
            // CheckDistance call below.
            const float before = unit->checkDistTime;
            // A check measures the real (far) distance; each frame starts from the case's one.
            unit->distanceToTarget = c.distanceToTarget;
            unit->CheckDistance(false);
            // CheckDistance returns nothing that is used here; a new time stamp is the sign that
            // it measured.
            if (unit->checkDistTime != before) ++checks;
        }
        EXPECT_EQ(checks, c.checksIn100Frames) << c.what;
    }
}

TEST_F(MovementTest, AForcedCheckMeasuresAtOnce) {
    Entity* unit = Unit({0.f, 0.f, 0.f}, 50.f);
    unit->canShoot = true;
    Entity* target = MakeUnit(Tank({10.f, 0.f, 0.f}));
    unit->target = target;
    Frames(1);
    // The unit is armed and its wait has just begun, so the unforced call must not measure. The
    // target is well within range, which makes the skipped check visible as a false flag.
    unit->checkDistTime = static_cast<float>(Clock::Time());
    unit->CheckDistance(false);
    EXPECT_FALSE(unit->isTargetInRange);
    unit->CheckDistance(true);
    EXPECT_TRUE(unit->isTargetInRange);
    // No size is set on this target, so the whole distance counts: 10 squared is 100.
    EXPECT_FLOAT_EQ(unit->distanceToTarget, 100.f);
}

TEST_F(MovementTest, DistanceBandsAreTighterAgainstAnArmedTarget) {
    // Range 60: armed target too close below 15, too close for the shell below 10, safe beyond 20;
    // unarmed 30, 12 and 40.
    struct Case {
        bool isArmed;
        float distance;
        bool tooClose, tooCloseForShell, safe;
    };
    // The limits are fractions of the range: a quarter, a sixth and a third against an armed
    // target, a half, a fifth and two thirds against an unarmed one. All are strict, so between
    // them lies a band that is neither too close nor safe, such as 15 to 20 for an armed target.
    const Case cases[] = {
        {true, 9.9f, true, true, false},    {true, 10.f, true, false, false},
        {true, 14.9f, true, false, false},  {true, 15.f, false, false, false},
        {true, 20.f, false, false, false},  {true, 20.1f, false, false, true},
        {false, 11.9f, true, true, false},  {false, 12.f, true, false, false},
        {false, 30.f, false, false, false}, {false, 40.f, false, false, false},
        {false, 40.1f, false, false, true},
    };
    Entity* unit = Unit({0.f, 0.f, 0.f}, 60.f);
    Entity* target = MakeUnit(Tank());
    unit->target = target;
    for (const Case& c : cases) {
        target->canShoot = c.isArmed;
        // The field holds a square, so the case's distance is squared and put in directly. No
        // measurement is needed, and the target's place does not matter.
        unit->distanceToTarget = c.distance * c.distance;
        EXPECT_EQ(unit->IsTargetTooClose(), c.tooClose) << c.isArmed << " " << c.distance;
        EXPECT_EQ(unit->IsTargetTooCloseForShell(), c.tooCloseForShell) << c.isArmed << " " << c.distance;
        EXPECT_EQ(unit->IsInSafeZone(), c.safe) << c.isArmed << " " << c.distance;
    }
    // No target is an unarmed one.
    unit->target.Reset();
    // 29 lies below the unarmed limit of 30 but far above the armed one of 15, so the answer tells
    // which set of limits a missing target gets.
    unit->distanceToTarget = 29.f * 29.f;
    EXPECT_TRUE(unit->IsTargetTooClose());
}

// ---- Movement ----

TEST_F(MovementTest, StraightMovesGoAtSpeedTimesFrameTime) {
    Entity* unit = Unit({0.f, 0.f, 0.f}, 0.f, 6.f);
    Entity* target = MakeUnit(Tank({0.f, 30.f, 40.f}));
    Frames(1);
    // At sixty frames a second this is 6 / 60 = 0.1 units. No frame runs afterwards, so the same
    // step holds for each move in this test.
    const float step = 6.f * Clock::DeltaTime();

    // The offset (0, 30, 40) is 50 long, which gives the direction (0, 0.6, 0.8). A unit as target
    // is approached in three dimensions, unlike a point.
    EXPECT_TRUE(unit->MoveTo(target));
    EXPECT_NEAR(unit->t->Position().y, step * 0.6f, 1e-5f) << "towards the target, height included";
    EXPECT_NEAR(unit->t->Position().z, step * 0.8f, 1e-5f);

    unit->t->SetPosition({0.f, 5.f, 0.f});
    // The goal lies 95 units higher, yet the full step goes into x. If the height took part in the
    // direction, x would move by far less.
    EXPECT_TRUE(unit->MoveTo(glm::vec3(10.f, 100.f, 0.f)));
    EXPECT_NEAR(unit->t->Position().x, step, 1e-5f);
    EXPECT_EQ(unit->t->Position().y, 5.f) << "a point is approached on the flat";

    // The cast picks the overload for a unit. Without a target it reports false to say that no
    // move was made.
    EXPECT_FALSE(unit->MoveTo(static_cast<Entity*>(nullptr)));

    unit->t->SetPosition({0.f, 0.f, 0.f});
    // A yaw of 90 degrees turns the forward direction from +z to +x, so the step shows up in x.
    unit->t->SetRotation(engine::math::Euler(0.f, 90.f, 0.f));
    unit->MoveForward();
    EXPECT_NEAR(unit->t->Position().x, step, 1e-5f);
}

TEST_F(MovementTest, TheMovingDirectionIsTheFlatStepSinceTheLastFrame) {
    Entity* unit = Unit({0.f, 0.f, 0.f});
    unit->SetMoveDirection();
    EXPECT_FALSE(unit->IsMoving());
    // The flat part of the step is (3, 4) with length 5, giving 0.6 and 0.8. The 10 units of
    // height are left out before the direction is scaled to length 1.
    unit->t->SetPosition({3.f, 10.f, 4.f});
    unit->SetMoveDirection();
    EXPECT_TRUE(unit->IsMoving());
    EXPECT_NEAR(unit->MoveDirection().x, 0.6f, 1e-6f);
    EXPECT_EQ(unit->MoveDirection().y, 0.f);
    EXPECT_NEAR(unit->MoveDirection().z, 0.8f, 1e-6f);
    // Read again, or after a frame without a record, it is the same step.
    unit->t->SetPosition({-5.f, 0.f, 9.f});
    // The direction comes from the last record and not from the current position, so moving the
    // node without recording changes nothing.
    EXPECT_NEAR(unit->MoveDirection().x, 0.6f, 1e-6f);
    // Straight up is no movement on the flat.
    unit->t->SetPosition({3.f, 20.f, 4.f});
    // The last recorded place is (3, 10, 4), since the detour above was never recorded. The step
    // is therefore purely vertical and has no flat part.
    unit->SetMoveDirection();
    EXPECT_FALSE(unit->IsMoving());
}

TEST_F(MovementTest, MassIsFrictionOnTheVelocity) {
    // The speed of 100 is far above the velocities used first, so the limit on speed does not
    // disturb the friction checks.
    Entity* unit = Unit({0.f, 0.f, 0.f}, 0.f, 100.f);
    Frames(1);
    const float dt = Clock::DeltaTime();

    unit->velocity = {0.f, 0.f, 10.f};
    // There is no push and no mass, so the velocity is carried on unchanged and moves the unit by
    // velocity times frame time.
    unit->MoveToMass(glm::vec3(0.f), 0.f, 0.f);
    EXPECT_EQ(unit->velocity, glm::vec3(0.f, 0.f, 10.f)) << "no mass, no loss";
    EXPECT_NEAR(unit->t->Position().z, 10.f * dt, 1e-5f);

    unit->vehicleForward = {0.f, 0.f, 1.f};
    // Friction takes velocity times mass times frame time. With a mass of 1 / dt, which is 60 at
    // sixty frames a second, that is the whole velocity, and the unit stops without swinging into
    // reverse.
    unit->MoveToMass(glm::vec3(0.f), 0.f, 1.f / dt);
    EXPECT_TRUE(unit->IsVelocityPowerNone()) << "mass times frame time of 1 stops it in one step";
    EXPECT_FALSE(unit->IsAccelerated());

    // Past the unit's speed the velocity is the push direction at that speed.
    unit->speed = 5.f;
    unit->velocity = {4.f, 0.f, 0.f};
    // The strong push takes the velocity past the limit of 5. The result is then the push
    // direction times 5, and the old sideways 4 is dropped whole instead of being scaled down with
    // the rest.
    unit->MoveToMass(glm::vec3(0.f, 0.f, 1.f), 1000.f, 0.f);
    EXPECT_EQ(unit->velocity, glm::vec3(0.f, 0.f, 5.f));
}

TEST_F(MovementTest, AVehiclePushesAtFullSpeedOnlyStraightAhead) {
    Entity* unit = Unit({0.f, 0.f, 0.f}, 0.f, 8.f);
    unit->vehicleForward = unit->t->Forward();
    EXPECT_EQ(unit->AccelSpeed(), 8.f);
    // The unit still faces +z, so this vehicle direction is at a right angle to it and half of the
    // speed is left.
    unit->vehicleForward = glm::vec3(1.f, 0.f, 0.f);
    EXPECT_EQ(unit->AccelSpeed(), 4.f);
}

// ---- Turning ----

TEST_F(MovementTest, GradualTurnsCloseTheLastTenDegreesInProportion) {
    struct Case {
        float bearing;  // of the point, degrees clockwise from the node's forward
        float expected; // turn rate, degrees per second
    };
    // Beyond the last ten degrees the rate is the full 40. Close to the goal it falls with the
    // angle left: 5 degrees off turns at 5 degrees a second. A point straight behind could be
    // reached either way round, and the table fixes the turn as anticlockwise.
    const Case cases[] = {{5.f, 5.f}, {-5.f, -5.f}, {90.f, 40.f}, {-90.f, -40.f}, {180.f, -40.f}};
    Entity* unit = Unit({0.f, 0.f, 0.f});
    Frames(1);
    const float dt = Clock::DeltaTime();
    for (const Case& c : cases) {
        engine::Node* node = unit->t;
        // Every case starts from the same facing, because the turn made by the one before would
        // change the bearing.
        node->SetRotation(engine::math::Identity());
        // A point 50 ahead is swung round to the bearing. Its height of 3 must have no effect, as
        // the turn is on the flat.
        const glm::vec3 point = Manager::GetVectorRotatedAlongY({0.f, 3.f, 50.f}, c.bearing);
        unit->LookAtGradually(node, point, 40.f);
        const glm::vec3 f = node->Forward();
        // With x first and z second the angle is counted from +z towards +x, which is the
        // clockwise bearing that the table uses.
        const float turned = std::atan2(f.x, f.z) * Manager::kRadToDeg;
        // One call turns by the rate times one frame: at 40 degrees a second that is about 0.67
        // degrees.
        EXPECT_NEAR(turned, c.expected * dt, 1e-3f) << c.bearing;
    }
    // A point at the node itself gives no turn.
    unit->t->SetRotation(engine::math::Identity());
    // The point is straight above the node, so on the flat there is no direction to it. The
    // rotation must stay exactly as it was, not merely close.
    unit->LookAtGradually(unit->t, {0.f, 9.f, 0.f}, 40.f);
    EXPECT_EQ(unit->t->Rotation(), engine::math::Identity());
}

TEST_F(MovementTest, InstantTurnsFaceThePointOnTheFlat) {
    Entity* unit = Unit({0.f, 0.f, 0.f});
    Entity* target = MakeUnit(Tank({10.f, 50.f, 0.f}));
    // The target is 50 units higher, but the unit must end up level and facing +x. The turn
    // completes in this one call without a turn rate.
    unit->LookAt(target);
    EXPECT_NEAR(unit->t->Forward().x, 1.f, 1e-5f);
    EXPECT_NEAR(unit->t->Forward().y, 0.f, 1e-5f);
    // Without a target the unit keeps the facing it got from the last call.
    unit->LookAt(static_cast<Entity*>(nullptr));
    EXPECT_NEAR(unit->t->Forward().x, 1.f, 1e-5f);
}

TEST_F(MovementTest, RotateTowardsTurnsByAtMostTheRatePitchIncludedAndStaysSaneStraightUp) {
    Entity* unit = Unit({0.f, 0.f, 0.f});
    Frames(1);
    const float dt = Clock::DeltaTime();
    // The point is 45 degrees up, far more than one step covers. The rate is in radians per
    // second, so a rate of 1 pitches the node by dt radians, and the arcsine of the forward height
    // reads that angle back.
    unit->RotateTowardsComplete(unit->t, {0.f, 100.f, 100.f}, 1.f);
    EXPECT_NEAR(std::asin(unit->t->Forward().y), dt, 1e-4f);
    // Straight up the look rotation has no up to use; it must not turn into nonsense.
    unit->RotateTowardsComplete(unit->t, {0.f, 100.f, 0.f}, 1000.f);
    // The rate of 1000 allows far more than the angle left, so one call reaches the vertical.
    EXPECT_NEAR(unit->t->Forward().y, 1.f, 1e-4f);
    EXPECT_FALSE(std::isnan(unit->t->Rotation().w));
}

// ---- Ground following ----

TEST_F(MovementTest, AWalkingUnitFollowsAndLeansOnASlopedGround) {
    Slope();
    Entity* unit = Unit({-10.f, 0.f, 0.f}, 0.f, 10.f);
    for (int i = 0; i < 120; ++i) {
        // The order matters: the unit moves on the flat first, then the probe finds the ground
        // under the new place, and last the unit leans on the normal that the probe stored.
        // Leaning earlier would use the normal of the place it has left.
        Frames(1);
        unit->MoveTo(glm::vec3(40.f, 0.f, 0.f));
        unit->RaycastGround();
        unit->AlignOnGroundInstant();
    }
    const glm::vec3 p = unit->t->Position();
    // 120 frames are two seconds, and at speed 10 the unit goes 20 units from -10. The speed
    // counts along the flat and not along the slope, and the height follows as 10 / 2 = 5.
    EXPECT_NEAR(p.x, 10.f, 1e-3f);
    EXPECT_NEAR(p.y, 5.f, 1e-2f) << "standing on the slope";
    // Ground that rises by half a unit for each unit of x has this normal, leaning back against
    // the climb.
    const glm::vec3 normal = glm::normalize(glm::vec3(-0.5f, 1.f, 0.f));
    EXPECT_NEAR(glm::dot(unit->t->Up(), normal), 1.f, 1e-4f) << "leaning with it";
    // The unit is never told to turn, so it faces +z, across the climb. Leaning about that
    // direction leaves it level.
    EXPECT_NEAR(unit->t->Forward().y, 0.f, 1e-4f) << "tilting only as the slope requires";
    EXPECT_EQ(unit->lastY, p.y);
}

TEST_F(MovementTest, SmoothAlignmentTurnsAtTheAlignSpeed) {
    Slope();
    Entity* unit = Unit({0.f, 0.f, 0.f});
    unit->smoothAlign = true;
    // The rate is in degrees per second. The slope stands at about 26.6 degrees, so after one
    // frame the unit must have leaned 0.1 of a degree and not the whole way.
    unit->alignSpeed = 6;
    Frames(1);
    unit->RaycastGround();
    unit->AlignOnGround();
    // Rounding can push the height of the up direction a little past 1, for which acos gives NaN;
    // the clamp prevents that.
    const float tilt = std::acos(std::clamp(unit->t->Up().y, -1.f, 1.f)) * Manager::kRadToDeg;
    EXPECT_NEAR(tilt, 6.f * Clock::DeltaTime(), 1e-3f);
}

TEST_F(MovementTest, APoseReadsAndTurnsAsItsNodeDoes) {
    // Each step once on the node and once on a pose of its twin, read back after every step; a node on
    // its own and one under a turned, scaled holder.
    enum class Step { LookAt, LookAtItself, RotateAround, SetRotation, SetPosition };
    // The steps are mixed so that each works on what others left behind. A pose that failed to
    // refresh its position or its directions after one step would differ at the next reading.
    const Step steps[] = {Step::LookAt,       Step::RotateAround, Step::SetRotation, Step::LookAtItself,
                          Step::RotateAround, Step::SetPosition,  Step::LookAt,      Step::RotateAround};
    for (const bool isCarried : {false, true}) {
        engine::Node* nodes[2];
        for (engine::Node*& n : nodes) {
            n = &World::CreateObject("Pivot")->GetNode();
            n->SetPositionAndRotation({1.3f, -0.7f, 2.9f}, engine::math::Euler(3.f, 20.f, -7.f));
            if (!isCarried) continue;
            engine::Node& holder = World::CreateObject("Holder")->GetNode();
            holder.SetPositionAndRotation({3.f, 1.f, -4.f}, engine::math::Euler(10.f, 37.f, 5.f));
            holder.SetLocalScale({1.5f, 1.5f, 1.5f});
            n->SetParent(&holder, true);
        }
        engine::Node& node = *nodes[0];
        game::PivotPose pose(*nodes[1]);
        int at = 0;
        for (const Step step : steps) {
            // The step number gives each step its own point, axis and angle. The first one, for
            // example, uses the point (-29, 2, 18).
            const float k = static_cast<float>(++at);
            const glm::vec3 point(11.f * k - 40.f, 3.f - k, 25.f - 7.f * k);
            const glm::vec3 axis = glm::normalize(glm::vec3(0.2f * k, 1.f, -0.1f));
            // Not of unit length on purpose: at step 3, where it is used, the squares add up to
            // 1.03. Node and pose must deal with that in the same way.
            const glm::quat turn(0.9f, 0.1f * k, -0.3f, 0.2f);
            switch (step) {
            case Step::LookAt:
                node.LookAt(point);
                pose.LookAt(point);
                break;
            case Step::LookAtItself:
                // A look at its own place has no direction, so the two must agree on this special
                // case too.
                node.LookAt(node.Position());
                pose.LookAt(pose.Position());
                break;
            case Step::RotateAround:
                node.RotateAround(point, axis, 13.f * k);
                pose.RotateAround(point, axis, 13.f * k);
                break;
            case Step::SetRotation:
                node.SetRotation(turn);
                pose.SetRotation(turn);
                break;
            case Step::SetPosition:
                node.SetPosition(point);
                pose.SetPosition(point);
                break;
            }
            // Position, up and forward are read after each step, so a difference is reported at
            // the step that causes it and not at the end.
            const glm::vec3 reads[2][3] = {{node.Position(), node.Up(), node.Forward()},
                                           {pose.Position(), pose.Up(), pose.Forward()}};
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(std::memcmp(&reads[0][i], &reads[1][i], sizeof reads[0][i]), 0)
                    << (isCarried ? "carried" : "on its own") << ", step " << at << ", read " << i;
            const glm::quat q0 = node.Rotation(), q1 = pose.Rotation();
            // Comparing bytes is stricter than ==, which would let 0 and -0 pass as equal.
            EXPECT_EQ(std::memcmp(&q0, &q1, sizeof q0), 0) << (isCarried ? "carried" : "on its own") << ", step " << at;
        }
        // The reads so far were in world space. Writing back involves the holder's turn and scale,
        // so the local values are compared as well.
        pose.Write();
        EXPECT_EQ(node.LocalPosition(), nodes[1]->LocalPosition());
        EXPECT_EQ(node.LocalRotation(), nodes[1]->LocalRotation());
    }
}

TEST_F(MovementTest, StepsTakenOnOnePoseLeaveTheNodeBitForBitAsStepsWrittenOneByOne) {
    // A unit on its own and one carried under a turned, scaled holder; leaning smoothly or at once;
    // facing a point, a unit, or where it already stands (no turn), or turning by degrees towards a
    // point and walking ahead; the look and the step at a point or a unit taken in one call.
    enum class Way { ToPoint, ToUnit, Gradually, ToPointInOneCall, ToUnitInOneCall };
    struct Case {
        const char* what;
        bool isCarried;
        bool smoothAlign;
        Way way;
        glm::vec3 goal;
        // Added to the point each frame, so that the steps go in several directions.
        glm::vec3 drift{0.f};
    };
    // Two cases aim at the unit's own place. (1, 0, 2) is exactly where it starts, while (1, 9, 2)
    // differs in height alone and so gives no direction on the flat either.
    const Case cases[] = {
        {"on its own, to a point", false, true, Way::ToPoint, {37.3f, 4.1f, -12.9f}},
        {"on its own, at once", false, false, Way::ToPoint, {-8.7f, -2.f, 31.1f}},
        {"on its own, to a unit", false, true, Way::ToUnit, {13.1f, 6.f, 29.7f}},
        {"on its own, where it stands", false, true, Way::ToPoint, {1.f, 0.f, 2.f}},
        {"on its own, by degrees", false, true, Way::Gradually, {-30.3f, 2.f, -7.9f}},
        {"carried, to a point", true, true, Way::ToPoint, {37.3f, 4.1f, -12.9f}},
        {"carried, to a unit", true, false, Way::ToUnit, {-21.7f, 3.f, 5.3f}},
        {"carried, by degrees", true, false, Way::Gradually, {12.5f, 0.f, -40.1f}},
        {"on its own, to a point in one call", false, false, Way::ToPointInOneCall, {37.3f, 4.1f, -12.9f},
         {-9.7f, 0.f, 13.1f}},
        {"on its own, to where it stands in one call", false, true, Way::ToPointInOneCall, {1.f, 9.f, 2.f}},
        {"on its own, to a unit in one call", false, true, Way::ToUnitInOneCall, {13.1f, 6.f, 29.7f}},
        {"carried, to a point in one call", true, true, Way::ToPointInOneCall, {-8.7f, -2.f, 31.1f},
         {11.3f, 1.f, -7.9f}},
        {"carried, to a unit in one call", true, false, Way::ToUnitInOneCall, {-21.7f, 3.f, 5.3f}},
    };
    // Fast enough that a step off by its last bit still shows in where the unit stands.
    const float speed = 730.f;
    Frames(1);
    for (const Case& c : cases) {
        // Stands at the case's goal for the ways that aim at a unit. The ways that aim at a point
        // use the coordinates and ignore it.
        Entity* goal = Unit(c.goal);
        Entity* units[2];
        for (Entity*& u : units) {
            u = Unit({1.f, 0.f, 2.f}, 0.f, speed);
            u->smoothAlign = c.smoothAlign;
            u->alignSpeed = 40;
            // The ground hit is filled in by hand, so the lean has a tilted normal to work with
            // although this test has no ground and makes no probe.
            u->rayInfo.collider = 1;
            u->rayInfo.normal = glm::normalize(glm::vec3(0.31f, 1.f, -0.17f));
            if (!c.isCarried) continue;
            engine::Object* holder = World::CreateObject("Holder");
            holder->GetNode().SetPositionAndRotation({3.f, 1.f, -4.f}, engine::math::Euler(10.f, 37.f, 5.f));
            holder->GetNode().SetLocalScale({1.5f, 1.5f, 1.5f});
            u->t->SetParent(&holder->GetNode(), true);
        }
        for (int frame = 0; frame < 5; ++frame) {
            // For the first drifting case the point moves from x = 37.3 to 37.3 - 4 x 9.7 = -1.5
            // over the five frames, which makes the unit turn as it goes.
            const glm::vec3 point = c.goal + c.drift * static_cast<float>(frame);
            Entity* one = units[0];
            switch (c.way) {
            // The reference unit has no one-call way: it looks and then moves in two calls, and
            // the single call on the pose is measured against that.
            case Way::ToPoint:
            case Way::ToPointInOneCall:
                one->LookAt(point);
                one->MoveTo(point);
                break;
            case Way::ToUnit:
            case Way::ToUnitInOneCall:
                one->LookAt(goal);
                one->MoveTo(goal);
                break;
            case Way::Gradually:
                one->LookAtGradually(one->t, c.goal, 300.f);
                // The goal is one unit ahead of the facing after the turn, so the unit walks where
                // it now looks. Reading the forward direction before the turn would give another
                // step.
                one->MoveTo(one->t->Position() + one->t->Forward());
                break;
            }
            one->AlignOnGround();

            Entity* all = units[1];
            // A new pose is taken from the node each frame. It starts from what the last Write()
            // left there, so a difference would build up over the frames.
            game::PivotPose pose(all->Pivot());
            switch (c.way) {
            case Way::ToPoint:
                all->LookAt(pose, point);
                all->MoveTo(pose, point);
                break;
            case Way::ToUnit:
                all->LookAt(pose, goal);
                all->MoveTo(pose, goal);
                break;
            case Way::Gradually:
                all->LookAtGradually(pose, c.goal, 300.f);
                // Position and direction are read from the pose, because the node still holds the
                // values from before this frame's turn.
                all->MoveTo(pose, pose.Position() + pose.Forward());
                break;
            case Way::ToPointInOneCall:
                all->LookAndMoveTo(pose, point);
                break;
            case Way::ToUnitInOneCall:
                all->LookAndMoveTo(pose, goal);
                break;
            }
            // The lean comes last, as it does for the reference unit, and is still taken on the
            // pose; Write() then puts the turn, the step and the lean on the node together.
            all->AlignOnGround(pose);
            pose.Write();

            const glm::vec3 p0 = one->t->Position(), p1 = all->t->Position();
            const glm::quat q0 = one->t->Rotation(), q1 = all->t->Rotation();
            EXPECT_EQ(std::memcmp(&p0, &p1, sizeof p0), 0) << c.what << ", frame " << frame;
            EXPECT_EQ(std::memcmp(&q0, &q1, sizeof q0), 0) << c.what << ", frame " << frame;
            // For a carried unit the local rotation is the one relative to the holder. It is
            // compared apart from the world rotation read above.
            EXPECT_EQ(one->t->LocalRotation(), all->t->LocalRotation()) << c.what;
        }
    }
}

TEST_F(MovementTest, AGroundProbeTakenOnAPoseLeavesTheUnitBitForBitAsOneAfterTheWrite) {
    // The probe starts from the centre: a child of the pivot, one further down, none at all, or a
    // child of a pivot carried under a holder. The pivot is scaled, so the centre's height is too.
    enum class Centre { Child, Grandchild, None };
    struct Case {
        const char* what;
        Centre centre;
        bool isCarried;
    };
    // What varies is how the probe's start is found from the pose: through one parent, through
    // two, from no centre at all, or with a carrier above the pivot.
    const Case cases[] = {
        {"a child", Centre::Child, false},
        {"a grandchild", Centre::Grandchild, false},
        {"no centre", Centre::None, false},
        {"carried, a child", Centre::Child, true},
    };
    Slope();
    Frames(1);
    for (const Case& c : cases) {
        Entity* units[2];
        for (Entity*& u : units) {
            u = Unit({-20.f, 0.f, 3.f}, 0.f, 9.1f);
            u->smoothAlign = true;
            u->alignSpeed = 40;
            // The scale works on the centre too: a child 1.1 above the pivot ends up about 0.91
            // above it. A probe that took the local height unscaled would start elsewhere.
            u->t->SetLocalScale({0.83f, 0.83f, 0.83f});
            engine::Node* holder = u->t;
            // Builds a chain of two nodes, one or none. Each hangs below the one before, and
            // holder ends up as the last of them.
            for (int depth = c.centre == Centre::Grandchild ? 2 : c.centre == Centre::Child ? 1 : 0;
                 depth > 0; --depth) {
                engine::Node& n = World::CreateObject("Centre")->GetNode();
                n.SetParent(holder, false);
                n.SetLocalPosition({0.3f, 1.1f, -0.45f});
                holder = &n;
            }
            // With no node built, holder is still the pivot, and the centre is left as MakeUnit
            // made it.
            if (holder != u->t) u->center = holder;
            if (!c.isCarried) continue;
            engine::Node& carrier = World::CreateObject("Holder")->GetNode();
            carrier.SetPositionAndRotation({3.f, 1.f, -4.f}, engine::math::Euler(10.f, 37.f, 5.f));
            u->t->SetParent(&carrier, true);
        }
        const glm::vec3 goal(30.f, 0.f, -9.f);
        for (int frame = 0; frame < 4; ++frame) {
            // The first unit writes its pose before it probes, so its probe reads a node that is
            // up to date. This is the result the second unit has to match.
            game::PivotPose written(units[0]->Pivot());
            units[0]->LookAt(written, goal);
            units[0]->MoveTo(written, goal);
            units[0]->AlignOnGround(written);
            written.Write();
            units[0]->RaycastGround();

            game::PivotPose held(units[1]->Pivot());
            units[1]->LookAt(held, goal);
            units[1]->MoveTo(held, goal);
            units[1]->AlignOnGround(held);
            // Here the node still holds the last frame's place, so the probe has to take its start
            // from the pose and leave the height it finds on the pose too. Write() must come after
            // it.
            units[1]->RaycastGround(held);
            held.Write();

            const Entity& a = *units[0];
            const Entity& b = *units[1];
            // Without this a pair of probes that both missed the ground would agree and prove
            // nothing.
            ASSERT_TRUE(a.rayInfo) << c.what << ": the slope is under it";
            const glm::vec3 p0 = a.t->Position(), p1 = b.t->Position();
            const glm::quat q0 = a.t->Rotation(), q1 = b.t->Rotation();
            EXPECT_EQ(std::memcmp(&p0, &p1, sizeof p0), 0) << c.what << ", frame " << frame;
            EXPECT_EQ(std::memcmp(&q0, &q1, sizeof q0), 0) << c.what << ", frame " << frame;
            EXPECT_EQ(std::memcmp(&a.rayInfo.point, &b.rayInfo.point, sizeof p0), 0) << c.what << ", frame " << frame;
            EXPECT_EQ(std::memcmp(&a.rayInfo.normal, &b.rayInfo.normal, sizeof p0), 0) << c.what;
            // The stored ground height is reused when a later probe misses, so a difference here
            // would show up over the next hole.
            EXPECT_EQ(a.lastY, b.lastY) << c.what;
        }
    }
}

TEST_F(MovementTest, OverAHoleTheLastGroundHeightStaysAndTheUnitDoesNotTilt) {
    Slope();
    Entity* unit = Unit({10.f, 0.f, 0.f});
    // Stores a ground height of 5, since x is 10 on the slope. The rest of the test falls back on
    // it.
    unit->RaycastGround();
    EXPECT_NEAR(unit->t->Position().y, 5.f, 1e-2f);
    const glm::quat before = unit->t->Rotation();

    // The slope ends at x = 50, so nothing lies below this place. The probe puts the unit back at
    // the stored 5, although its own height was set to 0.
    unit->t->SetPosition({200.f, 0.f, 0.f});
    unit->RaycastGround();
    EXPECT_NEAR(unit->t->Position().y, 5.f, 1e-2f);
    // Both ways of leaning are tried after the miss. Each must leave the rotation as it was,
    // without using an old normal.
    unit->AlignOnGroundInstant();
    unit->AlignOnGround();
    EXPECT_EQ(unit->t->Rotation(), before) << "no ground, no normal to lean on";
    EXPECT_FALSE(std::isnan(unit->t->Rotation().x));

    // A unit that never found ground keeps its own height.
    Entity* floating = Unit({300.f, 42.f, 0.f});
    floating->RaycastGround();
    EXPECT_EQ(floating->t->Position().y, 42.f);
    // With no ground normal the direction for crawling up falls back to straight up.
    EXPECT_EQ(floating->CrawlUpDirection(), glm::vec3(0.f, 1.f, 0.f));
}

TEST_F(MovementTest, NearCollidersFindsTheFirstColliderWithinReach) {
    UnitRecipe recipe = Bug("Elite");
    recipe.setup = [](Entity& e) {
        // Two legs, at the unit itself and 8 ahead of it. With the target at 12 they are 12 and 4
        // away from it, so just the second can be within reach.
        for (float z : {0.f, 8.f}) {
            engine::Object* part =
                World::CreateObject("Leg " + std::to_string(static_cast<int>(z)), &e.GetNode());
            part->GetNode().SetLocalPosition({0.f, 0.f, z});
            part->AddComponent<engine::SphereCollider>(1.f);
        }
    };
    Entity* elite = MakeUnit(recipe);
    Entity* target = MakeUnit(Tank({0.f, 0.f, 12.f}));
    // The leg that was found is reported on the debug channel, which has to be on for the log
    // check below to see it.
    game::DebugLog::SetEnabled(true);

    // The distance runs between the positions: leg 8 is exactly 4 from the target, and the limit
    // is strict. If the collider's radius of 1 were taken off, the distance would be 3 and this
    // would be true.
    EXPECT_FALSE(elite->IsTargetNearColliders(target, 4));
    EXPECT_TRUE(elite->IsTargetNearColliders(target, 5));
    // A missing target is never near, however large the reach.
    EXPECT_FALSE(elite->IsTargetNearColliders(nullptr, 100));
    const std::vector<std::string> log = GameLog();
    // Three calls but one line: the calls that answer false write nothing.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "debug: Leg 8 (SphereCollider)");

    // Without the debug channel the game's log stays clean.
    game::DebugLog::SetEnabled(false);
    // The call finds the same leg again, but the count stays at the one line written earlier.
    elite->IsTargetNearColliders(target, 5);
    EXPECT_EQ(GameLog().size(), 1u);
}

// ---- Ballistics ----

TEST_F(MovementTest, TheLobLandsOnATargetAtTheSameHeightAndNeverGivesNaN) {
    Entity* unit = Unit({0.f, 0.f, 0.f});
    // At 45 degrees on level ground the range is speed squared over gravity. For 100 units that is
    // 100 x 9.81 = 981, so the speed is the root of it, about 31.3.
    const glm::vec3 v = unit->BallisticVel({100.f, 0.f, 0.f}, 45.f, 9.81f);
    EXPECT_NEAR(glm::length(v), std::sqrt(981.f), 1e-3f);
    EXPECT_NEAR(v.x, v.y, 1e-3f) << "45 degrees up towards the target";
    EXPECT_NEAR(v.z, 0.f, 1e-6f);

    // Far below at 35 degrees there is no real solution: the shell just drops.
    const glm::vec3 drop = unit->BallisticVel({10.f, -100.f, 0.f}, 35.f, 9.81f);
    EXPECT_EQ(drop, glm::vec3(0.f));
    // A target straight below has no direction to fire in.
    EXPECT_EQ(unit->BallisticVel({0.f, -5.f, 0.f}, 35.f, 9.81f), glm::vec3(0.f));
}

} // namespace
