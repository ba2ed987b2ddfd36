#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/player/SideWarningArrow.h"
#include "game/player/TIEntity.h"
#include "game/player/TIManager.h"
#include "game/screens/CanvasPlay.h"
#include "tests/game/player/MissileFixture.h"

using engine::World;
using game::Manager;
using game::TIEntity;
using game::TIManager;
using game::TIOnscreenType;

namespace {

class IndicatorTest : public test::MissileFixture {
protected:
    // A registered unit with its marker shown, at a squared distance to its target as given.
    game::Entity* Marked(glm::vec3 offset, float distanceToTarget) {
        game::Entity* e = Enemy(tank()->t->Position() + offset);
        TIManager::SetIndicator(e->indicator, e->t, TIOnscreenType::Normal, e);
        e->distanceToTarget = distanceToTarget;
        return e;
    }
    // A marker of an incoming missile: no owner.
    TIEntity* AvoidMarker(glm::vec3 offset) {
        engine::Object* o = World::CreateObject("Held");
        o->GetNode().SetPosition(tank()->t->Position() + offset);
        engine::Ref<TIEntity> marker;
        TIManager::SetIndicator(marker, &o->GetNode(), TIOnscreenType::Avoid, nullptr);
        return marker.Get();
    }
    static int Slot(const TIEntity* marker) {
        for (size_t i = 0; i < TIManager::list.size(); ++i)
            if (TIManager::list[i].Get() == marker) return static_cast<int>(i);
        return -1;
    }
    static bool RingShown(const TIEntity* m) { return m->goPriority && m->goPriority->ActiveInHierarchy(); }
    // Ahead of the camera on the flat, and to its right.
    glm::vec3 Ahead(float d) const { return ViewForward() * d + glm::vec3(0.f, 1.f, 0.f); }
    glm::vec3 Right(float d) const { return ViewRight() * d + glm::vec3(0.f, 1.f, 0.f); }
};

TEST_F(IndicatorTest, TheNearestThreatIsTheNormalMarkerWhoseOwnerIsNearestItsTargetLowerSlotOnATie) {
    Level();
    ASSERT_TRUE(TIManager::camPerspective) << "the rig hands the manager its camera";
    EXPECT_EQ(TIManager::camPerspectiveT.Get(), &TIManager::camPerspective->GetNode())
        << "markers are projected with the camera whose node the overlay follows";
    game::Entity* a = Marked(Ahead(100.f), 900.f);
    game::Entity* b = Marked(Ahead(120.f), 900.f);
    TIEntity* missile = AvoidMarker(Ahead(30.f));
    TIManager::SetNearTarget();
    EXPECT_EQ(TIManager::nearList.Get(), a->indicator.Get()) << "equal distances keep the lower slot";
    EXPECT_TRUE(RingShown(a->indicator.Get()));
    EXPECT_FALSE(RingShown(b->indicator.Get()));
    EXPECT_FALSE(RingShown(missile)) << "missiles are never the nearest threat while a unit is listed";

    b->distanceToTarget = 400.f;
    Frames(1);
    EXPECT_EQ(TIManager::nearList.Get(), a->indicator.Get()) << "picked again only every 0.25 s";
    World::RunUntil([&] { return TIManager::nearList.Get() == b->indicator.Get(); }, 16);
    EXPECT_EQ(TIManager::nearList.Get(), b->indicator.Get());
    EXPECT_TRUE(RingShown(b->indicator.Get()));
    EXPECT_FALSE(RingShown(a->indicator.Get()));
}

TEST_F(IndicatorTest, WithOnlyMissileMarkersSlotZerosIsNearestWithoutARingAndWithNoneThereIsNoArrow) {
    Level();
    game::CanvasPlay* hud = Manager::GetCanvasPlay();
    ASSERT_NE(hud, nullptr);
    Frames(2);
    EXPECT_FALSE(TIManager::HasNearTarget());
    EXPECT_FALSE(hud->goWarningArrow->ActiveInHierarchy() && hud->goWarningArrow->ActiveSelf());

    TIEntity* first = AvoidMarker(Ahead(40.f));
    AvoidMarker(Ahead(50.f));
    ASSERT_EQ(Slot(first), 0);
    TIManager::SetNearTarget();
    EXPECT_EQ(TIManager::nearList.Get(), first);
    EXPECT_TRUE(TIManager::HasNearTarget());
    EXPECT_FALSE(RingShown(first));
}

TEST_F(IndicatorTest, AMarkerBeyondTheFullTableIsDrawnButNeverTheNearestThreat) {
    Level();
    std::vector<TIEntity*> shown;
    for (int i = 0; i < TIManager::kSlots; ++i)
        shown.push_back(AvoidMarker(Ahead(40.f + static_cast<float>(i))));
    game::Entity* late = Marked(Ahead(30.f), 1.f);
    TIEntity* extra = late->indicator.Get();
    ASSERT_NE(extra, nullptr);
    EXPECT_TRUE(extra->GetObject().ActiveInHierarchy());
    EXPECT_EQ(Slot(extra), -1);
    TIManager::SetNearTarget();
    EXPECT_NE(TIManager::nearList.Get(), extra);
    // A slot freed lets the next shown marker in.
    shown[3]->Set(false);
    extra->Set(true);
    EXPECT_EQ(Slot(extra), 3);
}

TEST_F(IndicatorTest, AMarkerSitsOverItsHolderAndHidesInTheLateFrameItsHolderGoes) {
    Level();
    game::Entity* unit = Marked(Ahead(80.f) + glm::vec3(0.f, 3.f, 0.f) + Right(10.f), 10.f);
    TIEntity* marker = unit->indicator.Get();
    Frames(1);
    const glm::vec3 wanted = TIManager::camPerspective->WorldToViewportPoint(unit->t->Position());
    const glm::vec3 drawn = TIManager::camOrthographic->WorldToViewportPoint(marker->GetNode().Position());
    EXPECT_NEAR(drawn.x, wanted.x, 1e-3f);
    EXPECT_NEAR(drawn.y, wanted.y, 1e-3f);
    EXPECT_GT(wanted.x, 0.5f) << "to the right of the view";

    World::Destroy(&unit->GetObject());
    Frames(1);
    EXPECT_FALSE(marker->GetObject().ActiveSelf());
    EXPECT_EQ(Slot(marker), -1);
}

// Undrawn frames leave the overlay and the markers where they were; the first drawn frame must bring
// both back over the view, for a marker shown while nothing was drawn as for one shown before.
TEST_F(IndicatorTest, TheFirstDrawnFrameAfterUndrawnOnesSetsTheOverlayAndItsMarkersOverTheView) {
    Level();
    game::Entity* before = Marked(Ahead(80.f) + glm::vec3(0.f, 3.f, 0.f) + Right(10.f), 10.f);
    Frames(1);
    World::SetPhaseEnabled(World::Phase::Render, false);
    const glm::vec3 overlayWas = TIManager::camOrthographicT->Position();
    const glm::vec3 viewWas = TIManager::camPerspectiveT->Position();
    tank()->t->SetPosition(tank()->t->Position() + glm::vec3(40.f, 0.f, -25.f));
    Frames(3);
    game::Entity* during = Marked(Ahead(60.f) + glm::vec3(0.f, 2.f, 0.f) - Right(12.f), 10.f);
    Frames(3);
    EXPECT_GT(glm::length(TIManager::camPerspectiveT->Position() - viewWas), 10.f) << "the view moved";
    EXPECT_EQ(TIManager::camOrthographicT->Position(), overlayWas) << "nothing drawn, nothing followed";

    World::SetPhaseEnabled(World::Phase::Render, true);
    Frames(1);
    // The overlay stands where the view stood when the frame's steps began; the view may have moved on
    // a little since, but nowhere near as far as it went while nothing was drawn.
    EXPECT_LT(glm::length(TIManager::camOrthographicT->Position() - TIManager::camPerspectiveT->Position()), 1.f);
    for (const game::Entity* unit : {before, during}) {
        const TIEntity* marker = unit->indicator.Get();
        ASSERT_NE(marker, nullptr);
        const glm::vec3 wanted = TIManager::camPerspective->WorldToViewportPoint(unit->t->Position());
        const glm::vec3 drawn =
            TIManager::camOrthographic->WorldToViewportPoint(marker->GetNode().Position());
        EXPECT_NEAR(drawn.x, wanted.x, 1e-3f);
        EXPECT_NEAR(drawn.y, wanted.y, 1e-3f);
    }
}

TEST_F(IndicatorTest, TheHudArrowAndTheSideWarningArrowsTurnByOppositeRules) {
    Level();
    struct Case {
        const char* where;
        glm::vec3 offset;
        int hudAngle;
        int sideAngle;
    };
    for (const Case& c : {Case{"ahead", Ahead(100.f), 180, 180}, Case{"right", Right(100.f), 270, 90}}) {
        SCOPED_TRACE(c.where);
        game::Entity* unit = Marked(c.offset, 10.f);
        EXPECT_NEAR(unit->indicator->AngleFromUser(), c.hudAngle, 1);
        engine::Object* o = World::CreateObject("Arrow");
        game::SideWarningArrow* arrow = o->AddComponent<game::SideWarningArrow>();
        arrow->Init(unit, o, &o->GetNode());
        EXPECT_NEAR(arrow->AngleFromUser(), c.sideAngle, 1);
        TIEntity* marker = unit->indicator.Get();
        World::Destroy(&unit->GetObject());
        EXPECT_EQ(marker->AngleFromUser(), 0) << "no owner, no turn";
        EXPECT_EQ(arrow->AngleFromUser(), 0);
    }
}

// A missile's marker is hidden when the missile goes and nobody holds it any more: the next marker
// asked for takes it, back to the look it was made with, instead of a new one.
TEST_F(IndicatorTest, AHiddenMarkerWhoseHolderIsGoneIsTakenAgainAsNewAndAHeldOneIsNot) {
    Level();
    engine::Object* shot = World::CreateObject("Shot");
    engine::Ref<TIEntity> first;
    TIManager::SetIndicator(first, &shot->GetNode(), TIOnscreenType::Avoid, nullptr);
    ASSERT_TRUE(first);
    TIEntity* marker = first.Get();
    const glm::vec3 madeScale = marker->plane->LocalScale();
    Frames(3);
    // The quad spins and zooms back while shown.
    EXPECT_NE(marker->plane->LocalRotation(), marker->initialPlaneRotation);

    // Hidden while its holder lives (a unit back in its pool): nobody else takes it.
    marker->Set(false);
    engine::Object* other = World::CreateObject("Other");
    engine::Ref<TIEntity> second;
    TIManager::SetIndicator(second, &other->GetNode(), TIOnscreenType::Normal, nullptr);
    EXPECT_NE(second.Get(), marker);

    // Its holder gone: the next one asked for is this one, as it was made.
    World::Destroy(shot);
    engine::Object* next = World::CreateObject("Next");
    engine::Ref<TIEntity> third;
    TIManager::SetIndicator(third, &next->GetNode(), TIOnscreenType::Avoid, nullptr);
    EXPECT_EQ(third.Get(), marker);
    EXPECT_EQ(marker->holder.Get(), &next->GetNode());
    EXPECT_EQ(marker->plane->LocalRotation(), marker->initialPlaneRotation);
    EXPECT_EQ(marker->plane->LocalScale(), madeScale) << "shown again with the zoom a new one starts with";
    EXPECT_TRUE(marker->GetObject().ActiveSelf());
    EXPECT_GE(Slot(marker), 0);
}

// The quad zooms in each time it is shown and shrinks back to rest; a marker that came to rest and is
// shown again zooms in and shrinks back again.
TEST_F(IndicatorTest, AMarkerAtRestZoomsAgainWhenShownAgain) {
    Level();
    engine::Object* shot = World::CreateObject("Shot");
    engine::Ref<TIEntity> ref;
    TIManager::SetIndicator(ref, &shot->GetNode(), TIOnscreenType::Normal, nullptr);
    ASSERT_TRUE(ref);
    TIEntity* marker = ref.Get();
    Frames(400);
    const glm::vec3 rest = marker->plane->LocalScale();
    Frames(2);
    EXPECT_EQ(marker->plane->LocalScale(), rest) << "at rest it holds still";

    marker->Set(false);
    marker->Set(true);
    const glm::vec3 zoomed = marker->plane->LocalScale();
    EXPECT_GT(zoomed.x, rest.x);
    Frames(1);
    EXPECT_LT(marker->plane->LocalScale().x, zoomed.x) << "shown again, it shrinks back again";
    Frames(400);
    EXPECT_LT(glm::length(marker->plane->LocalScale() - marker->initialPlaneScale),
              1e-4f * glm::length(marker->initialPlaneScale));
}

} // namespace
