#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string_view>

#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/CollisionShape.h"
#include "engine/physics/CollisionWorld.h"
#include "engine/physics/HeightFieldCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "tests/support/WorldFixture.h"

using namespace engine;

namespace {

class ColliderQueryTest : public test::WorldFixture {
protected:
    Object* MakeBox(const char* name, glm::vec3 pos, const char* layer = "Bug") {
        Object* o = World::CreateObject(name);
        o->SetLayer(Layers::NameToLayer(layer));
        o->GetNode().SetPosition(pos);
        o->AddComponent<BoxCollider>(glm::vec3(2.f));
        return o;
    }
    static RayHit CastForward(uint32_t mask) {
        return Physics::Raycast({0, 0, -10}, {0, 0, 1}, 100.f, mask);
    }
};

TEST_F(ColliderQueryTest, HitLeadsBackToTheObject) {
    Object* box = MakeBox("Box", {0, 0, 5});
    RayHit hit = CastForward(Layers::Mask("Bug"));
    ASSERT_TRUE(hit);
    EXPECT_EQ(Physics::ObjectOf(hit), box);
    EXPECT_NEAR(hit.distance, 14.f, 0.02f);
    EXPECT_NEAR(hit.normal.z, -1.f, 1e-4f);
    EXPECT_FALSE(CastForward(Layers::Mask("Ground")));
}

// A ground tile's collider reads the triangles of the mesh its renderer shows rather than a copy: it is
// hit as one given its own copy is, and lets go of the mesh once its shape is made, so that a later
// edit of the mesh, or its end, leaves the collider as it was made.
TEST_F(ColliderQueryTest, MeshColliderOfAKeptMeshIsHitAndLetsItGo) {
    struct Kept {
        std::vector<glm::vec3> vertices{{-5, 0, 0}, {5, 0, 0}, {5, 10, 0}, {-5, 10, 0}};
        std::vector<uint32_t> indices{0, 1, 2, 0, 2, 3};
    };
    auto kept = std::make_shared<Kept>();
    Object* shared = World::CreateObject("Shared");
    shared->SetLayer(Layers::NameToLayer("Ground"));
    shared->GetNode().SetPosition({0, -5, 5});
    shared->AddComponent<MeshCollider>(std::shared_ptr<const void>(kept), std::span<const glm::vec3>(kept->vertices),
                                       std::span<const uint32_t>(kept->indices));
    EXPECT_EQ(kept.use_count(), 1);
    kept->vertices.assign(4, glm::vec3(100.f));
    kept.reset();

    RayHit hit = CastForward(Layers::Mask("Ground"));
    ASSERT_TRUE(hit);
    EXPECT_EQ(Physics::ObjectOf(hit), shared);
    EXPECT_NEAR(hit.distance, 15.f, 1e-4f);
}

TEST_F(ColliderQueryTest, DisabledInactiveOrDestroyedCollidersAreNotHit) {
    Object* box = MakeBox("Box", {0, 0, 5});
    auto* collider = box->GetComponent<Collider>();
    uint32_t all = Layers::Mask({"Bug", "Ground"});

    collider->SetEnabled(false);
    EXPECT_FALSE(CastForward(all));
    collider->SetEnabled(true);
    EXPECT_TRUE(CastForward(all));

    box->SetActive(false);
    EXPECT_FALSE(CastForward(all));
    box->SetActive(true);
    EXPECT_TRUE(CastForward(all));

    World::Destroy(box);
    EXPECT_FALSE(CastForward(all));
}

TEST_F(ColliderQueryTest, SeesMovesAndLayerChangesMadeEarlierInTheSameStep) {
    Object* box = MakeBox("Box", {50, 0, 5});
    EXPECT_FALSE(CastForward(Layers::Mask("Bug")));
    box->GetNode().SetPosition({0, 0, 5});
    EXPECT_TRUE(CastForward(Layers::Mask("Bug")));
    box->SetLayer(Layers::NameToLayer("Pirate"));
    EXPECT_FALSE(CastForward(Layers::Mask("Bug")));
    EXPECT_TRUE(CastForward(Layers::Mask("Pirate")));
}

TEST_F(ColliderQueryTest, EveryColliderOnAnObjectFollowsItsMoves) {
    // A box and a sphere on one object: both must hear every move, and the one left after the other is
    // destroyed must go on hearing them, whichever of the two was made first. The ray meets the box (half
    // size 1) at 1 before the node and the sphere (radius 3) at 3 before it.
    const struct {
        bool isBoxKept;
        float surfaceBefore;
    } cases[] = {{true, 1.f}, {false, 3.f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.isBoxKept ? "box kept" : "sphere kept");
        Object* o = MakeBox("Pair", {0, 0, 5});
        auto* box = o->GetComponent<BoxCollider>();
        auto* sphere = o->AddComponent<SphereCollider>(3.f);
        o->GetNode().SetPosition({0, 0, 30});
        RayHit both = CastForward(Layers::Mask("Bug"));
        ASSERT_TRUE(both);
        EXPECT_NEAR(both.point.z, 27.f, 0.02f) << "the sphere, made second, moved with the box";
        World::Destroy(k.isBoxKept ? static_cast<Component*>(sphere) : box);
        for (float z : {20.f, 40.f, 20.f}) {
            o->GetNode().SetPosition({0, 0, z});
            RayHit hit = CastForward(Layers::Mask("Bug"));
            ASSERT_TRUE(hit);
            EXPECT_NEAR(hit.point.z, z - k.surfaceBefore, 0.02f);
        }
        World::Destroy(o);
    }
}

TEST_F(ColliderQueryTest, ResizedColliderFollowsLaterMoves) {
    // A new size makes a new shape: the moves after it must reach that one, never the one it replaced.
    Object* o = MakeBox("Crate", {0, 0, 5});
    auto* box = o->GetComponent<BoxCollider>();
    box->SetSize(glm::vec3(6.f));
    const struct {
        float z;
        glm::vec3 size;
    } steps[] = {{20.f, glm::vec3(6.f)}, {40.f, glm::vec3(6.f)}, {40.f, glm::vec3(10.f)}, {12.f, glm::vec3(10.f)}};
    for (const auto& s : steps) {
        if (s.size != box->size) box->SetSize(s.size);
        o->GetNode().SetPosition({0, 0, s.z});
        RayHit hit = CastForward(Layers::Mask("Bug"));
        ASSERT_TRUE(hit) << "at z " << s.z;
        EXPECT_NEAR(hit.point.z, s.z - 0.5f * s.size.z, 0.02f) << "at z " << s.z;
    }
}

TEST_F(ColliderQueryTest, AColliderIsHitInItsObjectsLayerThroughMovesRebuildsAndLayerChanges) {
    // After each step the box must be hit where it stands by rays of its object's layer and by no other
    // layer's: a layer change with or without a move, one taken back before any query, a new shape in
    // either layer (its record starts without a layer of its own).
    Object* o = MakeBox("Crate", {0, 0, 5});
    auto* box = o->GetComponent<BoxCollider>();
    using Act = void (*)(Object& o, BoxCollider& box);
    const struct {
        const char* what;
        Act act;
        const char* layer;
        float z;
        float size;
    } steps[] = {
        {"a move", [](Object& o, BoxCollider&) { o.GetNode().SetPosition({0, 0, 8}); }, "Bug", 8.f, 2.f},
        {"a new layer", [](Object& o, BoxCollider&) { o.SetLayer(Layers::NameToLayer("Pirate")); }, "Pirate", 8.f, 2.f},
        {"a move in it", [](Object& o, BoxCollider&) { o.GetNode().SetPosition({0, 0, 12}); }, "Pirate", 12.f, 2.f},
        {"a new shape in it", [](Object&, BoxCollider& b) { b.SetSize(glm::vec3(4.f)); }, "Pirate", 12.f, 4.f},
        {"the first layer again and a move",
         [](Object& o, BoxCollider&) {
             o.SetLayer(Layers::NameToLayer("Bug"));
             o.GetNode().SetPosition({0, 0, 6});
         },
         "Bug", 6.f, 4.f},
        {"a layer taken back before any query",
         [](Object& o, BoxCollider&) {
             o.SetLayer(Layers::NameToLayer("Ground"));
             o.SetLayer(Layers::NameToLayer("Bug"));
         },
         "Bug", 6.f, 4.f},
        {"a new shape and a new layer",
         [](Object& o, BoxCollider& b) {
             b.SetSize(glm::vec3(2.f));
             o.SetLayer(Layers::NameToLayer("Ground"));
         },
         "Ground", 6.f, 2.f},
    };
    for (const auto& s : steps) {
        s.act(*o, *box);
        for (const char* layer : {"Bug", "Pirate", "Ground"}) {
            const RayHit hit = CastForward(Layers::Mask(layer));
            if (std::string_view(layer) != s.layer) {
                EXPECT_FALSE(hit) << s.what << ": " << layer;
                continue;
            }
            ASSERT_TRUE(hit) << s.what << ": " << layer;
            EXPECT_EQ(Physics::ObjectOf(hit), o) << s.what;
            EXPECT_NEAR(hit.point.z, s.z - 0.5f * s.size, 0.02f) << s.what;
        }
    }
}

TEST_F(ColliderQueryTest, ChildColliderFollowsItsParent) {
    Object* unit = World::CreateObject("Unit");
    Object* part = World::CreateObject("WeakSpot", &unit->GetNode());
    part->SetLayer(Layers::NameToLayer("Bug"));
    part->GetNode().SetLocalPosition({0, 0, 2});
    part->AddComponent<SphereCollider>(1.f);
    unit->GetNode().SetPosition({0, 0, 10});
    RayHit hit = CastForward(Layers::Mask("Bug"));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.point.z, 11.f, 0.02f);
    EXPECT_EQ(&Physics::ObjectOf(hit)->GetNode().Root()->GetObject(), unit);
}

TEST_F(ColliderQueryTest, ChildColliderHearsEveryMoveOfItsParents) {
    Object* unit = World::CreateObject("Unit");
    Object* arm = World::CreateObject("Arm", &unit->GetNode());
    // Moved, unread, before anything under it has a collider.
    unit->GetNode().SetPosition({0, 0, 50});
    arm->GetNode().SetLocalPosition({0, 0, 2});
    Object* part = World::CreateObject("WeakSpot", &arm->GetNode());
    part->SetLayer(Layers::NameToLayer("Bug"));
    part->AddComponent<SphereCollider>(1.f);
    const struct {
        float unitZ, armZ, hitZ;
    } moves[] = {{10, 2, 11}, {20, 4, 23}, {40, 4, 43}, {0, 4, 3}};
    for (const auto& m : moves) {
        // Each move twice, the first one never read.
        unit->GetNode().SetPosition({0, 0, m.unitZ + 7});
        unit->GetNode().SetPosition({0, 0, m.unitZ});
        arm->GetNode().SetLocalPosition({0, 0, m.armZ});
        RayHit hit = CastForward(Layers::Mask("Bug"));
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit.point.z, m.hitZ, 0.02f);
    }
}

// A collider hands its node's world pose to the collision world as the node works it out: under a parent
// that moves, turns and is rescaled, with a pose of its own, it answers every ray exactly as a shape made
// in a world of its own at the node's world position, rotation and scale.
// A unit's capsule is moved by the root's quick writes and synced by the quick move (upright turns keep
// its extent, a lean does not, and a lean kept from one move to the next keeps what it was turned into,
// until a new scale makes a new shape); under a parent and back, the writes take the general sums. After every
// step of the walk the record must hold what a capsule placed afresh at the node's world pose holds, to
// the bit, with its cell as the grid files one placed there.
TEST_F(ColliderQueryTest, AUnitsCapsuleAfterEveryMoveTurnAndReparentIsOnePlacedAfresh) {
    Object* unit = World::CreateObject("Unit");
    unit->SetLayer(Layers::NameToLayer("Bug"));
    unit->AddComponent<CapsuleCollider>(2.f, 8.f, 1, glm::vec3(0.f, 4.f, 0.f));
    Object* carrier = World::CreateObject("Carrier");
    carrier->GetNode().SetPositionAndRotation({30.f, 2.f, -8.f}, glm::angleAxis(0.4f, glm::vec3(0.f, 1.f, 0.f)));
    Node& node = unit->GetNode();
    const glm::vec3 up(0.f, 1.f, 0.f), lean = glm::normalize(glm::vec3(1.f, 0.f, 0.3f));
    const struct {
        const char* what;
        void (*step)(Node& node, Node& carrier, glm::vec3 up, glm::vec3 lean);
    } steps[] = {
        {"set", [](Node& n, Node&, glm::vec3 u, glm::vec3) { n.SetPositionAndRotation({1, 0, 2}, glm::angleAxis(0.3f, u)); }},
        {"move in the cell", [](Node& n, Node&, glm::vec3, glm::vec3) { n.SetPosition({1.5f, 0.25f, 2.5f}); }},
        {"turn upright", [](Node& n, Node&, glm::vec3 u, glm::vec3) { n.SetPositionAndRotation({1.5f, 0.25f, 2.5f}, glm::angleAxis(-2.f, u)); }},
        {"into the next cell", [](Node& n, Node&, glm::vec3 u, glm::vec3) { n.SetPositionAndRotation({17.9f, 0, 2.5f}, glm::angleAxis(-2.1f, u)); }},
        {"lean", [](Node& n, Node&, glm::vec3, glm::vec3 l) { n.SetPositionAndRotation({18.f, 0, 2.6f}, glm::angleAxis(0.2f, l)); }},
        {"lean further, moved", [](Node& n, Node&, glm::vec3, glm::vec3 l) { n.SetPositionAndRotation({18.5f, 0, 2.6f}, glm::angleAxis(0.25f, l)); }},
        {"moved, leaning as before", [](Node& n, Node&, glm::vec3, glm::vec3) { n.SetPosition({18.6f, 0.5f, 2.7f}); }},
        {"rescaled, leaning as before", [](Node& n, Node&, glm::vec3, glm::vec3) { n.SetLocalScale(glm::vec3(1.5f, 2.f, 1.5f)); }},
        {"moved at the new scale, leaning as before", [](Node& n, Node&, glm::vec3, glm::vec3) { n.SetPosition({18.7f, 0, 2.6f}); }},
        {"scale back, leaning as before", [](Node& n, Node&, glm::vec3, glm::vec3) { n.SetLocalScale(glm::vec3(1.f)); }},
        {"moved at the old scale, leaning as before", [](Node& n, Node&, glm::vec3, glm::vec3) { n.SetPosition({18.5f, 0, 2.6f}); }},
        {"upright again", [](Node& n, Node&, glm::vec3 u, glm::vec3) { n.SetRotation(glm::angleAxis(1.f, u)); }},
        {"onto the carrier", [](Node& n, Node& c, glm::vec3, glm::vec3) { n.SetParent(&c); }},
        {"set on the carrier", [](Node& n, Node&, glm::vec3 u, glm::vec3) { n.SetPositionAndRotation({31, 3, -7}, glm::angleAxis(0.9f, u)); }},
        {"carrier moved", [](Node&, Node& c, glm::vec3 u, glm::vec3) { c.SetPositionAndRotation({-40, 1, 6}, glm::angleAxis(-1.2f, u)); }},
        {"carrier leaned", [](Node&, Node& c, glm::vec3, glm::vec3 l) { c.SetRotation(glm::angleAxis(0.3f, l)); }},
        {"off the carrier", [](Node& n, Node&, glm::vec3, glm::vec3) { n.SetParent(nullptr); }},
        {"set far away", [](Node& n, Node&, glm::vec3 u, glm::vec3) { n.SetPositionAndRotation({900, -3, -650}, glm::angleAxis(2.5f, u)); }},
        {"back", [](Node& n, Node&, glm::vec3 u, glm::vec3) { n.SetPositionAndRotation({1, 0, 2}, glm::angleAxis(0.3f, u)); }},
    };
    const auto bits = [](const auto& v) {
        std::array<unsigned char, sizeof v> b;
        std::memcpy(b.data(), &v, sizeof v);
        return b;
    };
    const uint32_t id = unit->GetComponent<CapsuleCollider>()->Id();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.step(node, carrier->GetNode(), up, lean);
        World::FlushTransformChanges();
        const collision::Collider& moved = *Physics::Shapes().RecordOf(id);
        CollisionWorld alone;
        const uint32_t freshId = alone.CreateCapsule({0.f, 4.f, 0.f}, 2.f, 8.f, 1);
        alone.SetEnabled(freshId, false);
        alone.SetPose(freshId, node.Position(), node.Rotation(), node.LossyScale());
        alone.SetEnabled(freshId, true);
        const collision::Collider& fresh = *alone.RecordOf(freshId);
        EXPECT_EQ(bits(moved.position), bits(fresh.position));
        EXPECT_EQ(bits(moved.rotation), bits(fresh.rotation));
        EXPECT_EQ(bits(moved.shapeOrigin), bits(fresh.shapeOrigin));
        EXPECT_EQ(bits(moved.boundsMin), bits(fresh.boundsMin));
        EXPECT_EQ(bits(moved.boundsMax), bits(fresh.boundsMax));
        EXPECT_EQ(moved.gridLevel, fresh.gridLevel);
        EXPECT_EQ(moved.cellX, fresh.cellX);
        EXPECT_EQ(moved.cellZ, fresh.cellZ);
        // Straight down onto the capsule's top, as the ground rays of the units around it come.
        const glm::vec3 top = node.Position() + glm::vec3(0.f, 20.f, 0.f);
        const RayHit hit = Physics::Raycast(top, {0.f, -1.f, 0.f}, 100.f, Layers::Mask("Bug"));
        const RayHit expected = alone.Raycast(top, {0.f, -1.f, 0.f}, 100.f, ~0u);
        ASSERT_TRUE(hit);
        ASSERT_TRUE(expected);
        EXPECT_EQ(bits(hit.point), bits(expected.point));
        EXPECT_EQ(hit.distance, expected.distance);
    }
}

TEST_F(ColliderQueryTest, ColliderUnderMovedTurnedScaledParentsIsWhereItsNodeIs) {
    Object* unit = World::CreateObject("Unit");
    Object* part = World::CreateObject("Turret", &unit->GetNode());
    part->SetLayer(Layers::NameToLayer("Bug"));
    const glm::vec3 size(2.f, 1.f, 3.f), center(0.f, 0.5f, 1.f);
    part->AddComponent<BoxCollider>(size, center);
    Node& parent = unit->GetNode();
    Node& node = part->GetNode();
    // A twin of the two without a collider, read at once, with a child at the box's centre to aim at.
    Node& twinParent = World::CreateObject("Twin")->GetNode();
    Node& twinNode = World::CreateObject("TwinTurret", &twinParent)->GetNode();
    Node& aim = World::CreateObject("Aim", &twinNode)->GetNode();
    aim.SetLocalPosition(center);
    const struct {
        const char* what;
        glm::vec3 parentPosition, parentEuler, parentScale, localPosition, localEuler, localScale;
    } poses[] = {
        {"at rest", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {"parent moved", {7, -2, 30}, {0, 0, 0}, {1, 1, 1}, {0, 1, 2}, {0, 0, 0}, {1, 1, 1}},
        {"parent turned", {7, -2, 30}, {0, 37, 0}, {1, 1, 1}, {0, 1, 2}, {0, 0, 0}, {1, 1, 1}},
        {"parent tilted", {7, -2, 30}, {12, 37, -5}, {1, 1, 1}, {0, 1, 2}, {0, 0, 0}, {1, 1, 1}},
        {"own turn", {7, -2, 30}, {12, 37, -5}, {1, 1, 1}, {0, 1, 2}, {0, -70, 20}, {1, 1, 1}},
        {"parent rescaled", {7, -2, 30}, {12, 37, -5}, {2, 0.5f, 1.5f}, {0, 1, 2}, {0, -70, 20}, {1, 1, 1}},
        {"own scale", {7, -2, 30}, {12, 37, -5}, {2, 0.5f, 1.5f}, {0, 1, 2}, {0, -70, 20}, {0.5f, 3, 1}},
        {"parent back at rest", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 1, 2}, {0, -70, 20}, {0.5f, 3, 1}},
    };
    const glm::vec3 fromOffsets[] = {{0, 0, -20}, {15, 3, 0}, {-4, 18, 6}, {3, -12, -9}};
    for (const auto& p : poses) {
        SCOPED_TRACE(p.what);
        for (auto [up, down] : {std::pair{&parent, &node}, std::pair{&twinParent, &twinNode}}) {
            up->SetPosition(p.parentPosition);
            up->SetEulerAngles(p.parentEuler);
            up->SetLocalScale(p.parentScale);
            down->SetLocalPosition(p.localPosition);
            down->SetLocalEulerAngles(p.localEuler);
            down->SetLocalScale(p.localScale);
        }
        const glm::vec3 target = aim.Position();
        // The collider's node is read only after the casts have brought the collider up to date.
        RayHit hits[std::size(fromOffsets)];
        for (size_t k = 0; k < std::size(fromOffsets); ++k) {
            hits[k] = Physics::Raycast(target + fromOffsets[k], -fromOffsets[k], 100.f, Layers::Mask("Bug"));
        }
        CollisionWorld alone;
        const uint32_t id = alone.CreateBox(center, size * 0.5f);
        alone.SetPose(id, node.Position(), node.Rotation(), node.LossyScale());
        for (size_t k = 0; k < std::size(fromOffsets); ++k) {
            const RayHit expected = alone.Raycast(target + fromOffsets[k], -fromOffsets[k], 100.f, 1u);
            ASSERT_TRUE(expected) << "ray " << k;
            ASSERT_TRUE(hits[k]) << "ray " << k;
            EXPECT_EQ(hits[k].point, expected.point) << "ray " << k;
            EXPECT_EQ(hits[k].normal, expected.normal) << "ray " << k;
            EXPECT_EQ(hits[k].distance, expected.distance) << "ray " << k;
        }
    }
}

TEST_F(ColliderQueryTest, GroundRayFromFarAboveHitsHeightFieldExactly) {
    std::vector<float> heights(9 * 9);
    for (int z = 0; z < 9; ++z)
        for (int x = 0; x < 9; ++x) heights[x + z * 9] = 0.25f * static_cast<float>(x) - 0.1f * static_cast<float>(z);
    Object* ground = World::CreateObject("Ground");
    ground->SetLayer(Layers::NameToLayer("Ground"));
    ground->AddComponent<HeightFieldCollider>(9, 9, heights, 8.f, 8.f);
    RayHit hit = Physics::Raycast({16, 100000, 24}, {0, -1, 0}, Physics::kUnlimited, Layers::Mask("Ground"));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.point.y, 0.25f * 2 - 0.1f * 3, 2e-3f);
    EXPECT_NEAR(hit.distance, 100000.f - hit.point.y, 0.05f);
}

// A turned height field answers a slanted ray with its own surface turned: the hit lies on the turned plane
// and its normal is the turned up direction, facing the ray, from either side.
TEST_F(ColliderQueryTest, TurnedHeightFieldAnswersSlantedRaysWithItsTurnedSurface) {
    const std::vector<float> heights(9 * 9, 0.f);
    const glm::quat turn = glm::angleAxis(0.3f, glm::normalize(glm::vec3(1.f, 0.f, 0.4f)));
    Object* ground = World::CreateObject("Ground");
    ground->SetLayer(Layers::NameToLayer("Ground"));
    ground->GetNode().SetPositionAndRotation({5.f, -2.f, 3.f}, turn);
    ground->AddComponent<HeightFieldCollider>(9, 9, heights, 8.f, 8.f);
    const glm::vec3 up = turn * glm::vec3(0.f, 1.f, 0.f);
    const struct {
        glm::vec2 onField;  // where the ray meets the field, in its own x and z (sample (0, 0) at its origin)
        glm::vec3 arrival;  // the ray's direction in the field's own frame
    } cases[] = {
        {{20.f, 30.f}, {0.3f, -1.f, 0.2f}},
        {{41.f, 12.5f}, {-0.6f, -0.8f, 0.1f}},
        {{9.f, 50.f}, {0.2f, -0.5f, -0.7f}},
        {{33.f, 33.f}, {0.4f, 0.9f, -0.3f}},  // from below
    };
    for (const auto& k : cases) {
        const glm::vec3 target = glm::vec3(5.f, -2.f, 3.f) + turn * glm::vec3(k.onField.x, 0.f, k.onField.y);
        const glm::vec3 direction = turn * glm::normalize(k.arrival);
        const RayHit hit = Physics::Raycast(target - 10.f * direction, direction, 50.f, Layers::Mask("Ground"));
        ASSERT_TRUE(hit) << k.onField.x;
        EXPECT_NEAR(glm::length(hit.point - target), 0.f, 1e-3f) << k.onField.x;
        EXPECT_NEAR(hit.distance, 10.f, 1e-3f) << k.onField.x;
        const glm::vec3 facing = k.arrival.y < 0.f ? up : -up;
        EXPECT_NEAR(glm::dot(hit.normal, facing), 1.f, 1e-5f) << k.onField.x;
    }
}

} // namespace

#include <filesystem>
#include <fstream>

#include "engine/resources/Resources.h"

namespace {

class ColliderDataTest : public test::WorldFixture {};

TEST_F(ColliderDataTest, TemplatesDeclareColliders) {
    std::filesystem::create_directories(tempDir / "templates");
    std::ofstream(tempDir / "templates" / "Crate.json") << R"({ "name": "Crate", "layer": "Obstacle",
        "components": [ { "type": "BoxCollider", "size": [4, 2, 4], "center": [0, 1, 0] } ],
        "children": [ { "name": "Off", "layer": "Obstacle",
                        "components": [ { "type": "SphereCollider", "radius": 3, "enabled": false } ] } ] })";
    Resources::SetDataRoot(tempDir);
    ASSERT_NE(Resources::Instantiate("Crate", {0, 0, 10}), nullptr) << testing::PrintToString(FullLog());
    RayHit hit = Physics::Raycast({0, 1, 0}, {0, 0, 1}, 100.f, Layers::Mask("Obstacle"));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.distance, 8.f, 1e-3f) << "the box, not the disabled sphere of radius 3";
}

} // namespace
