/*
 * Checks objects and components from creation to destruction: when references stop reading them,
 * when their memory ends, and in which order hooks run. The tests build objects through World,
 * advance frames, then compare references, lookups or the shared hook journal with exact
 * expectations. Small local components add what the recorder lacks, such as counting live
 * instances or destroying their own object in mid-update.
 */
#include <gtest/gtest.h>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "tests/engine/core/Recorder.h"
#include "tests/support/WorldFixture.h"

using engine::Object;
using engine::Ref;
using engine::World;
using test::HookJournal;
using test::Recorder;

namespace {

class LifecycleTest : public test::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The journal is static and outlives each test, so it is emptied here; clearing after the
        // base call also drops anything noted during that setup.
        HookJournal::Lines().clear();
    }
    std::vector<std::string>& J() { return HookJournal::Lines(); }
};

// Only the destructor lowers the count, so it shows when the C++ object really ends, which an
// absent reference does not.
struct Counted : engine::Component {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
    int calls = 0;
    void Poke() { ++calls; }
};

TEST_F(LifecycleTest, RefReadsAbsentAtOnceAndMemoryLivesUntilEndOfFrame) {
    Object* o = World::CreateObject("Thing");
    Counted* c = o->AddComponent<Counted>();
    Ref<Object> ro = o;
    Ref<Counted> rc = c;
    ASSERT_TRUE(ro);
    ASSERT_TRUE(rc);

    World::Destroy(o);
    EXPECT_FALSE(ro);
    EXPECT_FALSE(rc);
    EXPECT_EQ(rc.Get(), nullptr);
    // The C++ object is still valid within this frame: calls on it are harmless.
    EXPECT_EQ(Counted::alive, 1);
    c->Poke();
    o->SetActive(false);
    EXPECT_EQ(o->AddComponent<Counted>(), nullptr);
    EXPECT_EQ(o->GetComponent<Counted>(), nullptr);
    // The lambda captures nothing and takes the counter as a parameter: a coroutine frame keeps
    // its parameters, but not the closure object, which is gone after this statement.
    EXPECT_FALSE(World::StartRoutine(o, [](int&) -> engine::Routine { co_return; }(c->calls)));
    World::Destroy(o); // twice does nothing
    World::Destroy(ro); // through an empty ref does nothing

    Frames(1);
    // Expecting exactly zero also relies on no earlier test having left an instance alive.
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_FALSE(ro);
}

TEST_F(LifecycleTest, DestroyTakesSubtreeAndLeavesParentsChildList) {
    Object* parent = World::CreateObject("Parent");
    Object* child = World::CreateObject("Child", &parent->GetNode());
    Object* grandchild = World::CreateObject("Grandchild", &child->GetNode());
    Ref<Object> rg = grandchild;
    World::Destroy(child);
    EXPECT_FALSE(rg);
    // No frame has run since the call, so the child must leave its parent's list at once, not when
    // its memory ends.
    EXPECT_EQ(parent->GetNode().ChildCount(), 0u);
    EXPECT_EQ(World::FindByName("Grandchild"), nullptr);
}

TEST_F(LifecycleTest, SlotReuseDoesNotReviveOldRefs) {
    Object* a = World::CreateObject("A");
    Ref<Object> ra = a;
    World::Destroy(a);
    // Ending the frame releases A before B is made, so B may take over its slot; the old reference
    // must then read absent, not B.
    Frames(1);
    Object* b = World::CreateObject("B");
    EXPECT_FALSE(ra);
    EXPECT_TRUE(Ref<Object>(b));
    EXPECT_FALSE(ra == Ref<Object>(b));
}

// The slot table is read through the place and size it had when it last grew: refs taken before and
// after it grows many times over read their targets, the destroyed read absent, and a handle past every
// slot reads absent.
TEST_F(LifecycleTest, RefsReadTheirTargetsWhileTheSlotTableGrows) {
    Object* first = World::CreateObject("First");
    Counted* counted = first->AddComponent<Counted>();
    const Ref<Object> refFirst = first;
    const Ref<Counted> refCounted = counted;
    std::vector<Object*> made;
    std::vector<Ref<Object>> refs;
    for (int i = 0; i < 3000; ++i) {
        made.push_back(World::CreateObject("More"));
        refs.emplace_back(made.back());
    }
    EXPECT_EQ(refFirst.Get(), first);
    EXPECT_EQ(refCounted.Get(), counted);
    // Even indices go, 0 to 2998, leaving 1500 of the 3000. No frame runs before the check, so the
    // raw pointers can still be compared.
    for (size_t i = 0; i < made.size(); i += 2) World::Destroy(made[i]);
    for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(refs[i].Get(), i % 2 == 0 ? nullptr : made[i]) << i;
    EXPECT_EQ(engine::HandleTable::Resolve({0xFFFFFFFFu, 1}), nullptr);
    EXPECT_EQ(engine::HandleTable::Resolve({}), nullptr);
}

TEST_F(LifecycleTest, RefsReadTheirTargetsAfterTheSlotTableTakesRoomAhead) {
    Object* first = World::CreateObject("First");
    const Ref<Object> ref = first;
    // Far more room than the table holds: the slots move, and a read must follow them.
    engine::HandleTable::Reserve(engine::HandleTable::LiveCount() * 4 + 100000);
    EXPECT_EQ(ref.Get(), first);
    // Destroying after the move checks that the write reaches the slots that reads now use; if it
    // went to the old ones, the reference would still give the object.
    World::Destroy(first);
    EXPECT_EQ(ref.Get(), nullptr);
}

TEST_F(LifecycleTest, BatchRunsAllCreationHooksThenActivationHooksInPreOrder) {
    World::BeginBatch();
    Object* root = World::CreateObject("Root");
    // Outside a batch the creation hook has run by the time AddComponent returns, too early for a
    // label. Here hooks wait for EndBatch, so both labels are set before anything is noted.
    root->AddComponent<Recorder>()->label = "Root.a";
    root->AddComponent<Recorder>()->label = "Root.b";
    Object* child = World::CreateObject("Child", &root->GetNode());
    child->AddComponent<Recorder>();
    Object* hidden = World::CreateObject("Hidden", &root->GetNode(), false);
    hidden->AddComponent<Recorder>();
    EXPECT_TRUE(J().empty());
    World::EndBatch();

    // Two full passes over the tree, parents before children and components in the order added:
    // four creations, then three activations, because Hidden starts inactive and gets only the
    // first.
    std::vector<std::string> expected = {"Root.a.create",     "Root.b.create",   "Child.create", "Hidden.create",
                                         "Root.a.activate",   "Root.b.activate", "Child.activate"};
    EXPECT_EQ(J(), expected);
}

TEST_F(LifecycleTest, FirstFrameHookWaitsWhileInactiveAndRunsBeforeFirstUpdate) {
    Object* o = World::CreateObject("Late", nullptr, false);
    o->AddComponent<Recorder>();
    Frames(3);
    EXPECT_EQ(J(), (std::vector<std::string>{"Late.create"}));

    o->SetActive(true);
    Frames(1);
    std::vector<std::string> expected = {"Late.create", "Late.activate", "Late.start", "Late.update", "Late.late"};
    EXPECT_EQ(J(), expected);

    // Reactivation does not run the first-frame hook again.
    J().clear();
    o->SetActive(false);
    // No frame runs between the two calls, yet both hooks are expected: a quick off and on is not
    // merged into nothing.
    o->SetActive(true);
    Frames(1);
    EXPECT_EQ(J(), (std::vector<std::string>{"Late.deactivate", "Late.activate", "Late.update", "Late.late"}));
}

// Activates its target during its own per-frame step.
struct Activator : engine::Component {
    // Held as a reference, not a raw pointer, so a destroyed target fails the test in OnUpdate
    // instead of being called.
    Ref<Object> target;
    void OnUpdate() override {
        if (target) target->SetActive(true);
    }
};

TEST_F(LifecycleTest, ObjectActivatedDuringUpdatePhaseWaitsForNextFrame) {
    Object* b = World::CreateObject("B", nullptr, false);
    b->AddComponent<Recorder>();
    Object* a = World::CreateObject("A");
    // A is created after B, so B's slot comes first in the phase; it still must not run this frame.
    a->AddComponent<Activator>()->target = b;
    Frames(1);
    // The activation hook runs at once, inside A's update, but the start, update and late steps
    // are all held back for this frame.
    EXPECT_EQ(J(), (std::vector<std::string>{"B.create", "B.activate"}));
    Frames(1);
    EXPECT_EQ(J(), (std::vector<std::string>{"B.create", "B.activate", "B.start", "B.update", "B.late"}));
}

TEST_F(LifecycleTest, PerFrameStepsRunInCreationOrder) {
    for (const char* n : {"First", "Second", "Third"}) World::CreateObject(n)->AddComponent<Recorder>();
    J().clear();
    Frames(1);
    // Each phase finishes for all three objects before the next begins, so the nine lines are
    // grouped by hook, not by object.
    std::vector<std::string> expected = {"First.start",  "Second.start", "Third.start", "First.update",
                                         "Second.update", "Third.update", "First.late",  "Second.late",
                                         "Third.late"};
    EXPECT_EQ(J(), expected);
}

struct SelfDestroyer : engine::Component {
    // Static because the component no longer exists when the test reads the result.
    static inline int finished = 0;
    int after = 0;
    void OnUpdate() override {
        World::Destroy(&GetObject());
        after = 1; // still safe to touch our own fields
        GetNode().SetPosition({1, 2, 3});
        finished = after;
    }
};

TEST_F(LifecycleTest, StepMayDestroyItsOwnObjectAndFinish) {
    Object* o = World::CreateObject("Doomed");
    o->AddComponent<SelfDestroyer>();
    World::Step();
    EXPECT_EQ(SelfDestroyer::finished, 1);
    // One step is enough: a destruction asked for during update is completed by the end of that
    // same frame.
    EXPECT_EQ(World::ObjectCount(), 0u);
}

TEST_F(LifecycleTest, ActivationFollowsHierarchy) {
    Object* root = World::CreateObject("Root");
    Object* child = World::CreateObject("Child", &root->GetNode());
    child->AddComponent<Recorder>();
    J().clear();
    root->SetActive(false);
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());
    // The child is already inactive through its root, so this changes only its own flag and runs
    // no hook. That flag then keeps it inactive when the root alone comes back.
    child->SetActive(false);
    root->SetActive(true);
    EXPECT_FALSE(child->ActiveInHierarchy());
    root->SetActiveRecursive(true);
    EXPECT_TRUE(child->ActiveInHierarchy());
    EXPECT_EQ(J(), (std::vector<std::string>{"Child.deactivate", "Child.activate"}));
}

TEST_F(LifecycleTest, RemovedComponentGetsNoFurtherHooks) {
    Object* o = World::CreateObject("Obj");
    auto* r = o->AddComponent<Recorder>();
    Frames(1);
    J().clear();
    World::Destroy(r);
    EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
    Frames(2);
    // The component was active, so it is deactivated before it is destroyed, each once, and
    // neither of the two later frames adds a line.
    EXPECT_EQ(J(), (std::vector<std::string>{"Obj.deactivate", "Obj.destroy"}));
}

TEST_F(LifecycleTest, SearchesSeeOnlyActiveObjects) {
    Object* a = World::CreateObject("A");
    a->SetTag("Canvas");
    Object* b = World::CreateObject("B");
    b->SetTag("Canvas");
    Object* c = World::CreateObject("C");
    c->SetTag("Canvas");
    b->SetActive(false);
    // Starts with an unwanted entry so that the size of two proves the search replaces the
    // contents instead of appending.
    std::vector<Object*> found{b};
    World::FindObjectsWithTag("Canvas", found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], a);
    EXPECT_EQ(found[1], c);
    EXPECT_EQ(World::FindByName("B"), nullptr);
    c->AddComponent<Counted>();
    EXPECT_EQ(World::FindComponent<Counted>(), c->GetComponent<Counted>());
}

TEST_F(LifecycleTest, SubtreeLookupIsPreOrderAndSkipsInactive) {
    Object* root = World::CreateObject("Root");
    Object* a = World::CreateObject("A", &root->GetNode());
    Object* a1 = World::CreateObject("A1", &a->GetNode());
    Object* b = World::CreateObject("B", &root->GetNode());
    a1->AddComponent<Counted>();
    b->AddComponent<Counted>();
    // Pre-order visits Root, A, A1, B, so the deeper A1 wins; a level-by-level walk would give B.
    EXPECT_EQ(root->GetComponentInChildren<Counted>(), a1->GetComponent<Counted>());
    a->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Counted>(), b->GetComponent<Counted>());
    std::vector<Counted*> all;
    // Passing true takes in inactive objects too, so A1's component counts although its parent A
    // is off.
    root->GetComponentsInChildren(all, true);
    EXPECT_EQ(all.size(), 2u);
}

} // namespace
