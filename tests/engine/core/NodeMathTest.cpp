#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "tests/support/WorldFixture.h"

using engine::Object;
using engine::World;
namespace math = engine::math;

namespace {

void ExpectVec(glm::vec3 actual, glm::vec3 expected, float tol = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

class NodeTest : public test::WorldFixture {};

TEST_F(NodeTest, RotationSensesOfTheWorldAxes) {
    ExpectVec(math::AngleAxis(90, {0, 1, 0}) * glm::vec3(0, 0, 1), {1, 0, 0});
    ExpectVec(math::AngleAxis(90, {1, 0, 0}) * glm::vec3(0, 0, 1), {0, -1, 0});
    ExpectVec(math::Euler(90, 0, 0) * glm::vec3(0, 0, 1), {0, -1, 0});
    // Yaw is outermost: pitch then yaw reads back as the same angles.
    glm::vec3 e = math::EulerAngles(math::Euler(30, 150, 10));
    ExpectVec(e, {30, 150, 10}, 1e-3f);
}

TEST_F(NodeTest, LookRotationFallbacks) {
    // Straight up and down keep forward exact.
    for (glm::vec3 f : {glm::vec3(0, 1, 0), glm::vec3(0, -1, 0), glm::vec3(0, -5, 0)}) {
        glm::quat q = math::LookRotation(f);
        ExpectVec(q * glm::vec3(0, 0, 1), glm::normalize(f));
        EXPECT_NEAR(glm::length(q), 1.f, 1e-5f);
    }
    glm::quat id = math::LookRotation(glm::vec3(0));
    ExpectVec(id * glm::vec3(0, 0, 1), {0, 0, 1});
    glm::quat q = math::LookRotation({1, 0, 0});
    ExpectVec(q * glm::vec3(1, 0, 0), {0, 0, -1});
}

TEST_F(NodeTest, LookAtOwnPositionKeepsRotation) {
    Object* o = World::CreateObject("Eye");
    o->GetNode().SetPosition({1, 2, 3});
    o->GetNode().SetEulerAngles({0, 45, 0});
    glm::quat before = o->GetNode().Rotation();
    o->GetNode().LookAt({1, 2, 3});
    EXPECT_NEAR(math::Angle(before, o->GetNode().Rotation()), 0.f, 1e-3f);
    o->GetNode().LookAt({1, 10, 3});
    ExpectVec(o->GetNode().Forward(), {0, 1, 0});
}

TEST_F(NodeTest, ParentingKeepsWorldPoseAndChildrenFollow) {
    Object* parent = World::CreateObject("Parent");
    Object* child = World::CreateObject("Child");
    parent->GetNode().SetPosition({10, 0, 0});
    parent->GetNode().SetEulerAngles({0, 90, 0});
    parent->GetNode().SetLocalScale({2, 2, 2});
    child->GetNode().SetPosition({10, 0, 4});
    child->GetNode().SetParent(&parent->GetNode());
    ExpectVec(child->GetNode().Position(), {10, 0, 4});
    ExpectVec(child->GetNode().LocalPosition(), {-2, 0, 0});
    parent->GetNode().SetPosition({0, 0, 0});
    ExpectVec(child->GetNode().Position(), {0, 0, 4});
    ExpectVec(parent->GetNode().TransformPoint({0, 0, 1}), {2, 0, 0});
    ExpectVec(parent->GetNode().InverseTransformPoint({2, 0, 0}), {0, 0, 1});
    child->GetNode().SetParent(nullptr);
    ExpectVec(child->GetNode().Position(), {0, 0, 4});
    // A node cannot go under its own descendant.
    parent->GetNode().SetParent(&child->GetNode());
    child->GetNode().SetParent(&parent->GetNode());
    EXPECT_EQ(child->GetNode().Parent(), nullptr);
}

TEST_F(NodeTest, EveryMoveUpAChainReachesItsEnd) {
    // Moves that are never read in between, then reads between moves: the leaf follows each of them.
    Object* root = World::CreateObject("Root");
    Object* mid = World::CreateObject("Mid", &root->GetNode());
    Object* leaf = World::CreateObject("Leaf", &mid->GetNode());
    leaf->GetNode().SetLocalPosition({0, 0, 1});
    root->GetNode().SetPosition({10, 0, 0});
    mid->GetNode().SetLocalPosition({0, 5, 0});
    root->GetNode().SetPosition({20, 0, 0});
    ExpectVec(leaf->GetNode().Position(), {20, 5, 1});
    const uint64_t version = leaf->GetNode().Version();
    root->GetNode().SetPosition({30, 0, 0});
    EXPECT_GT(leaf->GetNode().Version(), version);
    mid->GetNode().SetLocalEulerAngles({0, 90, 0});
    ExpectVec(leaf->GetNode().Position(), {31, 5, 0});
    root->GetNode().SetPosition({40, 0, 0});
    ExpectVec(leaf->GetNode().Position(), {41, 5, 0});
    // A child made under a parent that moved unread follows the parent's next move too.
    Object* late = World::CreateObject("Late", &leaf->GetNode());
    late->GetNode().SetLocalPosition({0, 1, 0});
    root->GetNode().SetPosition({50, 0, 0});
    ExpectVec(late->GetNode().Position(), {51, 6, 0});
}

// The world pose is worked out part by part as it is asked for. Whatever was read in between moves
// (only positions, only directions, only matrices, or nothing), a chain ends with the very bits of a
// twin chain that had every part read after every move.
template <class T> bool SameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

struct ReadCase {
    const char* name;
    // Reads one part of a node, or nothing.
    void (*read)(const engine::Node& n, int step);
};

class NodeReadOrderTest : public NodeTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(NodeReadOrderTest, GivesTheBitsOfReadingEverything) {
    struct Chain {
        Object* root = World::CreateObject("Root");
        Object* mid = World::CreateObject("Mid", &root->GetNode());
        Object* leaf = World::CreateObject("Leaf", &mid->GetNode());
    } partly, fully;
    using Move = void (*)(Chain&);
    const Move moves[] = {
        [](Chain& c) { c.root->GetNode().SetPosition({3, 1, -2}); },
        [](Chain& c) { c.mid->GetNode().SetLocalRotation(math::Euler(10, 40, 5)); },
        [](Chain& c) { c.root->GetNode().SetRotation(math::Euler(0, 75, 0)); },
        [](Chain& c) { c.leaf->GetNode().SetLocalPosition({0.5f, 2, 1}); },
        [](Chain& c) { c.root->GetNode().SetLocalScale({2, 1, 0.5f}); },
        [](Chain& c) { c.mid->GetNode().SetLocalPosition({1, 0.25f, 0}); },
        [](Chain& c) { c.leaf->GetNode().SetRotation(math::Euler(-20, 10, 0)); },
        [](Chain& c) { c.root->GetNode().SetPositionAndRotation({-4, 2, 7}, math::Euler(5, -30, 2)); },
        [](Chain& c) { c.mid->GetNode().SetPosition({1, 1, 1}); },
        [](Chain& c) { c.leaf->GetNode().LookAt({10, 0, 10}); },
        [](Chain& c) { c.root->GetNode().Rotate(glm::vec3(0, 1, 0), 33.f); },
    };
    const ReadCase& c = GetParam();
    int step = 0;
    for (Move move : moves) {
        move(partly);
        move(fully);
        for (Object* o : {fully.root, fully.mid, fully.leaf}) {
            (void)o->GetNode().Position();
            (void)o->GetNode().Rotation();
            (void)o->GetNode().LocalToWorld();
        }
        c.read(partly.mid->GetNode(), step);
        c.read(partly.leaf->GetNode(), step);
        ++step;
    }
    const engine::Node& a = partly.leaf->GetNode();
    const engine::Node& b = fully.leaf->GetNode();
    EXPECT_TRUE(SameBits(a.Position(), b.Position())) << c.name;
    EXPECT_TRUE(SameBits(a.Rotation(), b.Rotation())) << c.name;
    EXPECT_TRUE(SameBits(a.LossyScale(), b.LossyScale())) << c.name;
    EXPECT_TRUE(SameBits(a.Forward(), b.Forward())) << c.name;
    EXPECT_TRUE(SameBits(a.LocalToWorld(), b.LocalToWorld())) << c.name;
    EXPECT_TRUE(SameBits(a.InverseTransformPoint({1, 2, 3}), b.InverseTransformPoint({1, 2, 3}))) << c.name;
    ExpectVec(a.TransformPoint({0, 0, 0}), b.Position(), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Node, NodeReadOrderTest,
    ::testing::Values(ReadCase{"Nothing", [](const engine::Node&, int) {}},
                      ReadCase{"Positions", [](const engine::Node& n, int) { (void)n.Position(); }},
                      ReadCase{"Directions", [](const engine::Node& n, int) { (void)n.Forward(); }},
                      ReadCase{"Scales", [](const engine::Node& n, int) { (void)n.LossyScale(); }},
                      ReadCase{"Matrices", [](const engine::Node& n, int) { (void)n.LocalToWorld(); }},
                      ReadCase{"InTurn",
                               [](const engine::Node& n, int step) {
                                   if (step % 3 == 0) (void)n.Position();
                                   if (step % 3 == 1) (void)n.Rotation();
                                   if (step % 3 == 2) (void)n.LocalToWorld();
                               }}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A move leaves every rotation below the moved node standing; a turn or a new scale after it, with
// nothing read in between, must still reach each rotation, scale, forward axis and matrix below,
// whichever node of the chain each write is on. Checked against a twin chain read after every write.
TEST_F(NodeTest, ATurnAfterAMoveReachesEveryPartBelow) {
    struct Chain {
        Object* nodes[3];
        Chain() {
            nodes[0] = World::CreateObject("Root");
            nodes[1] = World::CreateObject("Mid", &nodes[0]->GetNode());
            nodes[2] = World::CreateObject("Leaf", &nodes[1]->GetNode());
            nodes[1]->GetNode().SetLocalPosition({0.5f, 2, 1});
            nodes[2]->GetNode().SetLocalPosition({-1, 0.25f, 3});
        }
        void ReadAll() const {
            for (const Object* o : nodes) {
                (void)o->GetNode().Position();
                (void)o->GetNode().Forward();
                (void)o->GetNode().LocalToWorld();
            }
        }
    };
    struct Write {
        int node;
        void (*apply)(engine::Node& n);
    };
    const auto move = [](engine::Node& n) { n.SetPosition(n.Position() + glm::vec3(1, -2, 0.5f)); };
    const auto moveLocal = [](engine::Node& n) { n.SetLocalPosition({3, 1, -2}); };
    const auto turn = [](engine::Node& n) { n.SetRotation(math::Euler(10, -40, 5)); };
    const auto turnLocal = [](engine::Node& n) { n.SetLocalRotation(math::Euler(-20, 65, 0)); };
    const auto scale = [](engine::Node& n) { n.SetLocalScale({2, 1, 0.5f}); };
    const auto both = [](engine::Node& n) { n.SetPositionAndRotation({-4, 2, 7}, math::Euler(5, -30, 2)); };
    const auto spin = [](engine::Node& n) { n.Rotate(glm::vec3(0, 1, 0), 33.f); };
    const struct {
        const char* name;
        std::vector<Write> writes;
    } cases[] = {
        {"root moved then turned", {{0, move}, {0, turn}}},
        {"root moved then turned in place", {{0, moveLocal}, {0, turnLocal}}},
        {"root moved then middle turned", {{0, move}, {1, turn}}},
        {"middle moved then root scaled", {{1, moveLocal}, {0, scale}}},
        {"leaf moved then root turned", {{2, move}, {0, spin}}},
        {"root moved then moved and turned", {{0, move}, {0, both}}},
        {"middle moved, root moved, middle turned", {{1, move}, {0, moveLocal}, {1, turnLocal}}},
        {"root turned then moved", {{0, turn}, {0, move}}},
    };
    for (const auto& c : cases) {
        Chain partly, fully;
        partly.ReadAll();
        fully.ReadAll();
        for (const Write& w : c.writes) {
            w.apply(partly.nodes[w.node]->GetNode());
            w.apply(fully.nodes[w.node]->GetNode());
            fully.ReadAll();
        }
        for (int i = 0; i < 3; ++i) {
            const engine::Node& a = partly.nodes[i]->GetNode();
            const engine::Node& b = fully.nodes[i]->GetNode();
            EXPECT_TRUE(SameBits(a.Rotation(), b.Rotation())) << c.name << ", node " << i;
            EXPECT_TRUE(SameBits(a.Forward(), b.Forward())) << c.name << ", node " << i;
            EXPECT_TRUE(SameBits(a.LossyScale(), b.LossyScale())) << c.name << ", node " << i;
            EXPECT_TRUE(SameBits(a.LocalToWorld(), b.LocalToWorld())) << c.name << ", node " << i;
            EXPECT_TRUE(SameBits(a.Position(), b.Position())) << c.name << ", node " << i;
        }
    }
}

// A unit's root is read (and its collider flushed) every frame while the parts under it mostly are not:
// its next write skips the parts still marked from before. Whichever part was read in between (a
// watched one by the flush, a plain one, one further down, a rotation alone), each write must still reach
// every part below, and the watched part must hear of each move; checked against a twin read throughout.
TEST_F(NodeTest, APartUnderARootReadBetweenItsWritesFollowsEachOne) {
    struct Watcher : engine::Component {
        int heard = 0;
        void OnCreate() override { WatchTransform(); }
        void OnTransformChanged() override { ++heard; }
    };
    struct Unit {
        Object* root = World::CreateObject("Root");
        Object* watched = World::CreateObject("Watched", &root->GetNode());
        Object* part = World::CreateObject("Part", &root->GetNode());
        Object* tip = World::CreateObject("Tip", &part->GetNode());
        Watcher* watcher = watched->AddComponent<Watcher>();
        Unit() {
            watched->GetNode().SetLocalPosition({0, 1, 0});
            part->GetNode().SetLocalPosition({1, 0.5f, 0});
            tip->GetNode().SetLocalPositionAndRotation({0, 0, 2}, math::Euler(0, 30, 0));
        }
        const engine::Node* Nodes(int i) const {
            const Object* all[] = {root, watched, part, tip};
            return &all[i]->GetNode();
        }
    };
    using Read = void (*)(const Unit& u, int step);
    const struct {
        const char* name;
        Read read;
    } cases[] = {
        {"nothing below", [](const Unit&, int) {}},
        {"the part", [](const Unit& u, int) { (void)u.part->GetNode().Position(); }},
        {"the tip", [](const Unit& u, int) { (void)u.tip->GetNode().Position(); }},
        {"the tip's rotation", [](const Unit& u, int) { (void)u.tip->GetNode().Rotation(); }},
        {"now and then",
         [](const Unit& u, int step) {
             if (step % 3 == 1) (void)u.tip->GetNode().LocalToWorld();
             if (step % 4 == 2) (void)u.part->GetNode().Forward();
         }},
    };
    using Write = void (*)(engine::Node& root, int step);
    const Write writes[] = {
        [](engine::Node& n, int step) { n.SetPosition({float(step), 0, 1}); },
        [](engine::Node& n, int step) { n.SetLocalPosition({2, float(step), 0}); },
        [](engine::Node& n, int step) { n.SetPositionAndRotation({1, 0, float(step)}, math::Euler(0, 10.f * step, 0)); },
        [](engine::Node& n, int step) { n.SetLocalPositionAndRotation({0, 1, float(step)}, math::Euler(5.f * step, 0, 0)); },
        [](engine::Node& n, int step) { n.SetLocalScale(glm::vec3(1.f + 0.25f * step)); },
        [](engine::Node& n, int step) { n.SetPosition({-float(step), 2, 0}); },
    };
    for (const auto& c : cases) {
        Unit partly, fully;
        int heard = partly.watcher->heard;
        for (int step = 0; step < 24; ++step) {
            const Write write = writes[step % std::size(writes)];
            write(partly.root->GetNode(), step);
            write(fully.root->GetNode(), step);
            (void)partly.root->GetNode().Position();
            c.read(partly, step);
            World::FlushTransformChanges();
            EXPECT_EQ(partly.watcher->heard, ++heard) << c.name << ", step " << step;
            for (int i = 0; i < 4; ++i) {
                (void)fully.Nodes(i)->Position();
                (void)fully.Nodes(i)->Forward();
                (void)fully.Nodes(i)->LocalToWorld();
            }
            if (step % 5 != 4) continue;
            for (int i = 0; i < 4; ++i) {
                const engine::Node& a = *partly.Nodes(i);
                const engine::Node& b = *fully.Nodes(i);
                EXPECT_TRUE(SameBits(a.Position(), b.Position())) << c.name << ", step " << step << ", node " << i;
                EXPECT_TRUE(SameBits(a.Rotation(), b.Rotation())) << c.name << ", step " << step << ", node " << i;
                EXPECT_TRUE(SameBits(a.LossyScale(), b.LossyScale())) << c.name << ", step " << step << ", node " << i;
                EXPECT_TRUE(SameBits(a.LocalToWorld(), b.LocalToWorld())) << c.name << ", step " << step << ", node " << i;
            }
        }
    }
}

// A node written while nothing was under it, and a part that then joins it (made under it, moved under it
// with or without its world pose, in place of a part that left): every later write of the node must reach
// the newcomer, tell its watcher and leave it where a twin that had the part from the start has it.
TEST_F(NodeTest, APartJoiningANodeWrittenWhileItHadNoneFollowsItsNextWrites) {
    struct Watcher : engine::Component {
        int heard = 0;
        void OnCreate() override { WatchTransform(); }
        void OnTransformChanged() override { ++heard; }
    };
    using Join = Object* (*)(Object& node);
    const struct {
        const char* name;
        Join join;
    } joins[] = {
        {"made under it", [](Object& n) { return World::CreateObject("Part", &n.GetNode()); }},
        {"moved under it",
         [](Object& n) {
             Object* part = World::CreateObject("Part");
             part->GetNode().SetParent(&n.GetNode());
             return part;
         }},
        {"moved under it as it stood",
         [](Object& n) {
             Object* part = World::CreateObject("Part");
             part->GetNode().SetParent(&n.GetNode(), false);
             return part;
         }},
        {"in place of a part that left",
         [](Object& n) {
             // Written where it stands: marked and walked, its pose left as the twin's.
             Object* earlier = World::CreateObject("Earlier", &n.GetNode());
             n.GetNode().SetPosition(n.GetNode().Position());
             (void)earlier->GetNode().Position();
             earlier->GetNode().SetParent(nullptr);
             n.GetNode().SetPosition(n.GetNode().Position());
             World::FlushTransformChanges();
             return World::CreateObject("Part", &n.GetNode());
         }},
    };
    using Write = void (*)(engine::Node& n, int step);
    const struct {
        const char* name;
        Write write;
    } writes[] = {
        {"move", [](engine::Node& n, int step) { n.SetPosition({float(step), 1, 0}); }},
        {"move and turn",
         [](engine::Node& n, int step) { n.SetPositionAndRotation({0, 1, float(step)}, math::Euler(0, 20.f * step, 0)); }},
        {"turn", [](engine::Node& n, int step) { n.SetRotation(math::Euler(10.f * step, 0, 0)); }},
        {"local move", [](engine::Node& n, int step) { n.SetLocalPosition({2, float(step), 0}); }},
    };
    for (const auto& j : joins) {
        for (const auto& w : writes) {
            Object* node = World::CreateObject("Node");
            Object* twin = World::CreateObject("Twin");
            // Written, flushed and read while childless, as a unit's root is each frame.
            for (Object* o : {node, twin}) {
                w.write(o->GetNode(), 1);
                World::FlushTransformChanges();
                (void)o->GetNode().Position();
            }
            Object* part = j.join(*node);
            Object* twinPart = World::CreateObject("Part", &twin->GetNode());
            for (Object* p : {part, twinPart}) p->GetNode().SetLocalPositionAndRotation({0, 2, 1}, math::Euler(0, 0, 15));
            Watcher* watcher = part->AddComponent<Watcher>();
            World::FlushTransformChanges();
            (void)part->GetNode().Position();
            int heard = watcher->heard;
            for (int step = 2; step < 6; ++step) {
                w.write(node->GetNode(), step);
                w.write(twin->GetNode(), step);
                World::FlushTransformChanges();
                EXPECT_EQ(watcher->heard, ++heard) << j.name << ", " << w.name << ", step " << step;
                const engine::Node& a = part->GetNode();
                const engine::Node& b = twinPart->GetNode();
                EXPECT_TRUE(SameBits(a.Position(), b.Position())) << j.name << ", " << w.name << ", step " << step;
                EXPECT_TRUE(SameBits(a.Rotation(), b.Rotation())) << j.name << ", " << w.name << ", step " << step;
            }
        }
    }
}

// A node's matrix is its parent's times its own local one, the columns of its rotation scaled and its
// position last, multiplied out as glm multiplies matrices; its position is that product's last column.
// Poses with awkward bits: negative zeros, tiny and large values, uneven and zero scales, rotations
// not quite of unit length.
TEST_F(NodeTest, AChainsMatricesArePlainMatrixProductsToTheBit) {
    const auto local = [](const engine::Node& n) {
        glm::mat4 m = glm::mat4_cast(n.LocalRotation());
        m[0] *= n.LocalScale().x;
        m[1] *= n.LocalScale().y;
        m[2] *= n.LocalScale().z;
        m[3] = glm::vec4(n.LocalPosition(), 1.f);
        return m;
    };
    struct Pose {
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 scale;
    };
    const Pose poses[] = {
        {{3.1f, -0.f, 1e-3f}, math::Euler(10, 40, 5), {1, 1, 1}},
        {{-0.f, 0.f, -0.f}, math::Euler(0, 0, 0), {1, 1, 1}},
        {{123.456f, -7.25f, 0.1f}, math::Euler(-33, 171, 89), {2, 0.5f, 3}},
        {{0.3f, 0.7f, -1.9f}, math::Euler(90, 0, 180), {0, 1, 1}},
        {{1e4f, 2e-4f, -5e3f}, math::Euler(12.5f, -60, 7), {-1, 1, 0.25f}},
        // Rotations as they come off sums that drift: not of unit length, with negative zeros.
        {{-2.5f, 8.f, 0.f}, glm::quat(-0.f, 0.6f, -0.f, 0.81f), {1, -2, 1}},
        {{0.f, -0.f, 4.f}, glm::quat(1.02f, -1e-6f, 0.3f, -0.05f), {1e-3f, 1, -0.f}},
    };
    Object* root = World::CreateObject("Root");
    Object* mid = World::CreateObject("Mid", &root->GetNode());
    Object* leaf = World::CreateObject("Leaf", &mid->GetNode());
    const size_t n = std::size(poses);
    for (size_t i = 0; i < n * n; ++i) {
        // Every pair of root and middle poses, under a leaf pose that changes along.
        const size_t at[] = {i % n, i / n, (i + 2) % n};
        Object* chain[] = {root, mid, leaf};
        for (size_t k = 0; k < 3; ++k) {
            const Pose& p = poses[at[k]];
            chain[k]->GetNode().SetLocalPosition(p.position);
            chain[k]->GetNode().SetLocalRotation(p.rotation);
            chain[k]->GetNode().SetLocalScale(p.scale);
        }
        const glm::mat4 midWorld = local(root->GetNode()) * local(mid->GetNode());
        const glm::mat4 leafWorld = midWorld * local(leaf->GetNode());
        // The leaf's position first, so that its parent's matrix is built on the way.
        EXPECT_TRUE(SameBits(leaf->GetNode().Position(), glm::vec3(leafWorld[3]))) << i;
        EXPECT_TRUE(SameBits(mid->GetNode().LocalToWorld(), midWorld)) << i;
        EXPECT_TRUE(SameBits(leaf->GetNode().LocalToWorld(), leafWorld)) << i;
        EXPECT_TRUE(SameBits(mid->GetNode().Position(), glm::vec3(midWorld[3]))) << i;
    }
}

// A root's matrix keeps the columns its rotation and scale gave while they hold. A root that spent a
// while under a turned parent holds that parent's columns instead: they are no root's, even though
// its local rotation and scale have not changed.
TEST_F(NodeTest, ARootsMatrixIsItsOwnAfterATimeUnderAParent) {
    Object* turned = World::CreateObject("Turned");
    turned->GetNode().SetPositionAndRotation({5, 0, 0}, math::Euler(0, 90, 30));
    Object* mover = World::CreateObject("Mover");
    Object* twin = World::CreateObject("Twin");
    for (Object* o : {mover, twin}) o->GetNode().SetPositionAndRotation({1, 2, 3}, math::Euler(10, 20, 0));
    (void)mover->GetNode().LocalToWorld();
    mover->GetNode().SetParent(&turned->GetNode(), false);
    (void)mover->GetNode().LocalToWorld();
    mover->GetNode().SetParent(nullptr, false);
    mover->GetNode().SetPosition({4, 5, 6});
    twin->GetNode().SetPosition({4, 5, 6});
    EXPECT_TRUE(SameBits(mover->GetNode().LocalToWorld(), twin->GetNode().LocalToWorld()));
}

// A child keeps its own matrix's columns while its rotation and scale hold. A child that spent a while
// as a root, turned there, must not take the columns it kept from before for those of its new turn,
// whether the root's matrix was read or a child of it was placed ahead of the root's pose.
TEST_F(NodeTest, AChildsMatrixIsItsOwnAfterATimeAsARoot) {
    for (const bool isPlacedAhead : {false, true}) {
        Object* parent = World::CreateObject("Parent");
        parent->GetNode().SetPositionAndRotation({5, 0, 0}, math::Euler(0, 90, 30));
        Object* part = World::CreateObject("Part", &parent->GetNode());
        Object* tip = World::CreateObject("Tip", &part->GetNode());
        Object* twin = World::CreateObject("Twin", &parent->GetNode());
        for (Object* o : {part, twin}) o->GetNode().SetLocalRotation(math::Euler(10, 20, 0));
        (void)part->GetNode().LocalToWorld();
        part->GetNode().SetParent(nullptr, false);
        part->GetNode().SetLocalRotation(math::Euler(-40, 5, 60));
        if (isPlacedAhead)
            (void)tip->GetNode().PositionUnderRootAt(part->GetNode().LocalPosition(), part->GetNode().LocalRotation());
        else
            (void)part->GetNode().LocalToWorld();
        part->GetNode().SetParent(&parent->GetNode(), false);
        twin->GetNode().SetLocalRotation(math::Euler(-40, 5, 60));
        for (Object* o : {part, twin}) o->GetNode().SetLocalPosition({1, 2, 3});
        EXPECT_TRUE(SameBits(part->GetNode().LocalToWorld(), twin->GetNode().LocalToWorld())) << isPlacedAhead;
        EXPECT_TRUE(SameBits(part->GetNode().Position(), twin->GetNode().Position())) << isPlacedAhead;
    }
}

TEST_F(NodeTest, AChildsPositionUnderARootAtAPoseIsTheOneItReadsOnceTheRootIsThere) {
    // A root moved only (its matrix keeps its columns), turned, or scaled unevenly; each time the
    // position worked out before the move must be the bits the child reads after it.
    struct Case {
        const char* what;
        glm::vec3 position;
        glm::vec3 euler;
        glm::vec3 scale;
    };
    const Case cases[] = {
        {"moved only", {14.3f, -2.7f, 8.1f}, {3.f, 20.f, -7.f}, {0.83f, 0.83f, 0.83f}},
        {"turned", {14.3f, -2.7f, 8.1f}, {-41.f, 163.f, 12.5f}, {0.83f, 0.83f, 0.83f}},
        {"scaled unevenly", {-0.9f, 5.5f, 31.f}, {17.f, -88.f, 4.f}, {1.7f, 0.4f, 2.25f}},
    };
    Object* root = World::CreateObject("Root");
    Object* child = World::CreateObject("Child");
    child->GetNode().SetParent(&root->GetNode(), false);
    child->GetNode().SetLocalPosition({0.3f, 1.1f, -0.45f});
    root->GetNode().SetPositionAndRotation({1.f, 2.f, 3.f}, math::Euler(3.f, 20.f, -7.f));
    root->GetNode().SetLocalScale({0.83f, 0.83f, 0.83f});
    (void)child->GetNode().Position();
    for (const Case& c : cases) {
        const glm::quat given = math::Euler(c.euler);
        root->GetNode().SetLocalScale(c.scale);
        // The rotation as the root will keep it: normalised.
        const glm::mat4 before = root->GetNode().LocalToWorld();
        const glm::vec3 ahead = child->GetNode().PositionUnderRootAt(c.position, glm::normalize(given));
        const glm::mat4 stillBefore = root->GetNode().LocalToWorld();
        EXPECT_EQ(std::memcmp(&before, &stillBefore, sizeof before), 0) << c.what << ": not moved yet";
        root->GetNode().SetPositionAndRotation(c.position, given);
        const glm::vec3 read = child->GetNode().Position();
        EXPECT_EQ(std::memcmp(&ahead, &read, sizeof read), 0) << c.what;
    }
}

TEST_F(NodeTest, APoseWorkedOutAheadAndWrittenOnceIsTheOneEveryWriteLeaves) {
    // Two twins under the same parent: one is turned, moved and turned again through the world-space
    // setters, reading its pose back in between; the other works each step out ahead and is written
    // once. Every read of the two must agree to the bit, the local pose included.
    struct Case {
        const char* what;
        bool isUnderParent;
        glm::vec3 parentScale;
    };
    const Case cases[] = {
        {"a root", false, {1.f, 1.f, 1.f}},
        {"under a turned parent", true, {1.f, 1.f, 1.f}},
        {"under an unevenly scaled parent", true, {1.7f, 0.4f, 2.25f}},
    };
    for (const Case& c : cases) {
        Object* parent = World::CreateObject("Parent");
        parent->GetNode().SetPositionAndRotation({4.1f, -0.7f, 12.3f}, math::Euler(-23.f, 131.f, 8.5f));
        parent->GetNode().SetLocalScale(c.parentScale);
        Object* written = World::CreateObject("Written");
        Object* ahead = World::CreateObject("Ahead");
        for (Object* o : {written, ahead}) {
            if (c.isUnderParent) o->GetNode().SetParent(&parent->GetNode(), false);
            o->GetNode().SetLocalPositionAndRotation({0.3f, 1.1f, -0.45f}, math::Euler(7.f, -33.f, 2.f));
        }
        engine::Node& w = written->GetNode();
        w.RotateAround(w.Position(), {0.f, 1.f, 0.f}, 17.3f);
        w.RotateAround(w.Position() + w.Forward(), w.Right(), -4.9f);
        w.LookAt(w.Position() + w.Forward() * 1000.f);

        engine::Node& a = ahead->GetNode();
        glm::vec3 localPosition = a.LocalPosition(), position = a.Position();
        glm::quat localRotation = a.LocalRotation(), rotation = a.Rotation();
        const auto turnAround = [&](glm::vec3 point, glm::vec3 axis, float degrees) {
            const glm::quat r = math::AngleAxis(degrees, axis);
            localPosition = a.LocalPositionFor(point + r * (position - point));
            localRotation = a.LocalRotationFor(r * rotation);
            position = a.PositionFromLocal(localPosition);
            rotation = a.RotationFromLocal(localRotation);
        };
        turnAround(position, {0.f, 1.f, 0.f}, 17.3f);
        const glm::vec3 forward = rotation * glm::vec3(0, 0, 1);
        turnAround(position + forward, rotation * glm::vec3(1, 0, 0), -4.9f);
        const glm::vec3 target = position + rotation * glm::vec3(0, 0, 1) * 1000.f;
        localRotation = a.LocalRotationFor(math::LookRotation(target - position));
        rotation = a.RotationFromLocal(localRotation);
        a.SetLocalPositionAndRotation(localPosition, localRotation);

        EXPECT_TRUE(SameBits(a.LocalPosition(), w.LocalPosition())) << c.what;
        EXPECT_TRUE(SameBits(a.LocalRotation(), w.LocalRotation())) << c.what;
        EXPECT_TRUE(SameBits(a.Position(), w.Position())) << c.what;
        EXPECT_TRUE(SameBits(a.Rotation(), w.Rotation())) << c.what;
        EXPECT_TRUE(SameBits(a.LocalToWorld(), w.LocalToWorld())) << c.what;
        EXPECT_TRUE(SameBits(position, w.Position())) << c.what << ": worked out ahead";
        EXPECT_TRUE(SameBits(rotation, w.Rotation())) << c.what << ": worked out ahead";
    }
}

TEST_F(NodeTest, RotateAroundTurnsPositionAndRotation) {
    Object* o = World::CreateObject("Orbiter");
    o->GetNode().SetPosition({0, 0, 5});
    o->GetNode().RotateAround({0, 0, 0}, {0, 1, 0}, 90);
    ExpectVec(o->GetNode().Position(), {5, 0, 0});
    ExpectVec(o->GetNode().Forward(), {1, 0, 0});
}

TEST_F(NodeTest, ZeroScaleAxisGivesNoNaN) {
    Object* ring = World::CreateObject("Ring");
    ring->GetNode().SetLocalScale({3, 0, 3});
    Object* child = World::CreateObject("Child", &ring->GetNode());
    child->GetNode().SetPosition({1, 1, 1});
    glm::vec3 p = child->GetNode().Position();
    EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z));
    glm::vec3 local = ring->GetNode().InverseTransformPoint({3, 3, 3});
    EXPECT_FALSE(std::isnan(local.y));
}

TEST(MathTest, DegenerateCases) {
    ExpectVec(math::Normalize({1e-6f, 0, 0}), {0, 0, 0});
    EXPECT_EQ(math::Angle(glm::vec3(0), glm::vec3(1, 0, 0)), 0.f);
    ExpectVec(math::FromToRotation({0, 0, 0}, {1, 0, 0}) * glm::vec3(0, 0, 1), {0, 0, 1});
    ExpectVec(math::FromToRotation({0, 1, 0}, {0, -1, 0}) * glm::vec3(0, 1, 0), {0, -1, 0});
    ExpectVec(math::RotateTowards(glm::vec3(0, 0, 2), glm::vec3(0, 0, -1), 0.1f),
              glm::vec3(2 * std::sin(0.1f), 0, 2 * std::cos(0.1f)));
    ExpectVec(math::RotateTowards(glm::vec3(0), glm::vec3(1, 0, 0), 1.f), glm::vec3(0));
    glm::quat a = math::Euler(0, 0, 0), b = math::Euler(0, 90, 0);
    EXPECT_NEAR(math::Angle(math::RotateTowards(a, b, 30), a), 30.f, 1e-3f);
    EXPECT_NEAR(math::Angle(math::RotateTowards(a, b, 100), b), 0.f, 1e-3f);
    EXPECT_NEAR(math::Angle(math::RotateTowards(a, b, 0), a), 0.f, 1e-3f);
    EXPECT_FLOAT_EQ(math::PingPong(-0.5f, 2.f), 0.5f);
    EXPECT_FLOAT_EQ(math::PingPong(3.f, 2.f), 1.f);
}

} // namespace

// A point placed under a parent is taken back through the parent's pose: moved, turned back, then
// divided by each axis's scale (none where the scale is 0). A unit scale leaves the division out,
// which must not show in any bit, and one axis of unit scale must not stand for the others.
TEST_F(NodeTest, APointPlacedUnderAParentIsItsPoseUndoneToTheBit) {
    const glm::vec3 scales[] = {
        {1, 1, 1}, {1, 1, 3}, {1, -1, 1}, {0.5f, 1, 1}, {0, 1, 1}, {-1, -1, -1}, {1, 1, -0.f},
    };
    const glm::vec3 points[] = {{3.5f, -0.f, 1e-3f}, {-0.f, 0.f, -0.f}, {1e4f, -7.25f, 0.1f}};
    Object* parent = World::CreateObject("Parent");
    Object* child = World::CreateObject("Child", &parent->GetNode());
    parent->GetNode().SetPositionAndRotation({0.25f, -4, 9}, math::Euler(20, -75, 130));
    for (const glm::vec3& s : scales) {
        parent->GetNode().SetLocalScale(s);
        for (const glm::vec3& p : points) {
            const glm::vec3 turned =
                glm::conjugate(parent->GetNode().Rotation()) * (p - parent->GetNode().Position());
            glm::vec3 expected;
            for (int i = 0; i < 3; ++i) expected[i] = (s[i] != 0.f ? 1.f / s[i] : 0.f) * turned[i];
            child->GetNode().SetPosition(p);
            EXPECT_TRUE(SameBits(child->GetNode().LocalPosition(), expected))
                << s.x << " " << s.y << " " << s.z << " / " << p.x << " " << p.y << " " << p.z;
        }
    }
}

// Every write of a rotation makes it unit, by the root's own quick sums or by a child's after its
// parent's turn; either must give glm::normalize's bits, whatever the length (none, tiny, huge, not a
// number) and the parts' signs, and a root's world rotation must then read as what it holds.
TEST_F(NodeTest, EveryRotationWriteIsMadeUnitAsGlmMakesIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const glm::quat rotations[] = {
        {1, 0, 0, 0},          {0.9f, 0.1f, -0.3f, 0.2f}, {-0.f, 0.f, -0.f, 0.f}, {2.f, -3.f, 0.5f, 7.f},
        {1e-20f, 0, 0, 1e-21f}, {3e18f, -1e18f, 0, 2e18f},  {0.f, -0.f, 1.f, 0.f},   {nan, 0, 0, 1},
        {0.70710677f, 0.f, 0.70710677f, 0.f},
    };
    Object* root = World::CreateObject("Root");
    Object* parent = World::CreateObject("Parent");
    Object* child = World::CreateObject("Child", &parent->GetNode());
    parent->GetNode().SetPositionAndRotation({1, 2, 3}, math::Euler(10, 70, -20));
    using Write = void (*)(engine::Node&, const glm::quat&);
    const std::pair<const char*, Write> writes[] = {
        {"position and rotation", [](engine::Node& n, const glm::quat& q) { n.SetPositionAndRotation({4, 5, 6}, q); }},
        {"rotation", [](engine::Node& n, const glm::quat& q) { n.SetRotation(q); }},
        {"local rotation", [](engine::Node& n, const glm::quat& q) { n.SetLocalRotation(q); }},
    };
    for (const auto& [name, write] : writes) {
        for (const glm::quat& q : rotations) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(q.w) + " " + std::to_string(q.x) + " " +
                         std::to_string(q.y) + " " + std::to_string(q.z));
            write(root->GetNode(), q);
            const glm::quat rootExpected = glm::normalize(q);
            EXPECT_TRUE(SameBits(root->GetNode().LocalRotation(), rootExpected));
            EXPECT_TRUE(SameBits(root->GetNode().Rotation(), rootExpected));
            write(child->GetNode(), q);
            const bool isLocal = std::string(name) == "local rotation";
            const glm::quat childExpected =
                glm::normalize(isLocal ? q : glm::conjugate(parent->GetNode().Rotation()) * q);
            EXPECT_TRUE(SameBits(child->GetNode().LocalRotation(), childExpected));
            EXPECT_TRUE(SameBits(child->GetNode().Rotation(),
                                 glm::normalize(parent->GetNode().Rotation() * childExpected)));
        }
    }
}
