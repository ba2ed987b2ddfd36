/*
 * Checks the strike's static state directly, without waiting for the notices that lead from one
 * step to the next. Stunning an elite makes it Satelite::target, UseSatelite() kills that target
 * and adds a laser to Satelite::go, and FinishSatelite() takes the oldest laser away and hands
 * over an elite that is still waiting. The button tests cover the player's side, including a real
 * mouse click. The state is shared by all strikes, so the order of stuns and calls decides who is
 * hit.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Clock.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasAnimator.h"
#include "engine/input/InputScript.h"
#include "engine/ui/UiFrame.h"
#include "engine/ui/UiSystem.h"
#include "game/bugs/Karkinus.h"
#include "game/bugs/Kraken.h"
#include "game/screens/CanvasPlay.h"
#include "tests/game/bugs/EliteFixture.h"

using game::Entity;
using game::Manager;
using game::Pool;
using game::Satelite;

namespace {

class SateliteTest : public test::EliteFixture {
protected:
    // A stunned Karkinus (or Kraken), handed to the strike.
    template <class Kind> Entity* Stunned(Pool pool, float distance) {
        Kind* k = EliteBeside<Kind>(pool, distance);
        DestroyWeakSpots(k->entity.Get());
        k->OnGroggyEnter();
        return k->entity.Get();
    }
    static engine::Button* Button() {
        game::CanvasPlay* hud = Manager::GetCanvasPlay();
        return hud ? hud->GetSateliteButton() : nullptr;
    }
    static bool IsButtonShown() {
        engine::Button* b = Button();
        return b && b->GetObject().ActiveSelf();
    }
    // Counts only lasers that still exist, since an entry may outlive the object it refers to.
    static int Lasers() {
        int n = 0;
        for (const engine::Ref<engine::Object>& l : Satelite::go)
            if (l) ++n;
        return n;
    }
};

TEST_F(SateliteTest, TheButtonComesUpPulsingAndAPressWhilePausedIsIgnored) {
    Entity* e = Stunned<game::Karkinus>(Pool::Karkinus, 200.f);
    ASSERT_EQ(Satelite::target.Get(), e);
    EXPECT_FALSE(IsButtonShown());
    Satelite::ShowButton();
    ASSERT_TRUE(IsButtonShown());
    EXPECT_TRUE(Button()->GetComponent<engine::CanvasAnimator>()->Enabled());

    // Pause() returns the resulting state, so true is expected here and false when the pause is
    // lifted below.
    ASSERT_TRUE(manager->Pause(true));
    Satelite::InitiateSatelite();
    EXPECT_TRUE(IsButtonShown()) << "ignored while the player may not steer";
    ASSERT_FALSE(manager->Pause(false));
    Manager::GetCanvasPlay()->InitiateSatelite();
    EXPECT_FALSE(IsButtonShown());
    EXPECT_FALSE(Button()->GetComponent<engine::CanvasAnimator>()->Enabled());
}

TEST_F(SateliteTest, TheStrikeKillsItsTargetAtOnceUnderTheLaserWhichGoesWithTheLastNotice) {
    Entity* e = Stunned<game::Karkinus>(Pool::Karkinus, 200.f);
    const glm::vec3 at = e->t->Position();
    // Emptied so that the sizes checked below count only deaths caused from here on.
    manager->entityClassDied.clear();
    Satelite::UseSatelite();
    EXPECT_FALSE(e->isAlive);
    EXPECT_EQ(manager->entityClassDied.size(), 1u);
    ASSERT_EQ(Lasers(), 1);
    EXPECT_EQ(Satelite::go.front()->GetNode().Position(), at);
    EXPECT_TRUE(e->GetObject().ActiveSelf()) << "the body stays where it fell";

    // Pressed again on the body that stayed: nothing dies twice, and nothing more comes down.
    Satelite::UseSatelite();
    EXPECT_EQ(manager->entityClassDied.size(), 1u);
    EXPECT_EQ(Lasers(), 1);

    Satelite::FinishSatelite();
    // The laser is destroyed with the frame, so one has to pass before the count drops.
    Frames(1);
    EXPECT_EQ(Lasers(), 0);
}

TEST_F(SateliteTest, TwoStrikesCloseTogetherEachTakeTheirOwnLaserAway) {
    Entity* a = Stunned<game::Karkinus>(Pool::Karkinus, 200.f);
    Satelite::UseSatelite();
    Entity* b = Stunned<game::Kraken>(Pool::Kraken, -200.f);
    ASSERT_EQ(Satelite::target.Get(), b);
    Satelite::UseSatelite();
    ASSERT_FALSE(a->isAlive);
    ASSERT_FALSE(b->isAlive);
    ASSERT_EQ(Lasers(), 2);
    // Kept only to be compared later, to show that the laser that remains is the newer one.
    engine::Object* second = Satelite::go.back().Get();
    Satelite::FinishSatelite();
    Frames(1);
    EXPECT_EQ(Lasers(), 1);
    EXPECT_EQ(Satelite::go.back().Get(), second) << "the first strike's end takes the first laser";
}

TEST_F(SateliteTest, AnEliteStunnedBeforeAnothersStrikeLandsIsHandedOverAgainAfterIt) {
    Entity* first = Stunned<game::Karkinus>(Pool::Karkinus, 200.f);
    Entity* second = Stunned<game::Kraken>(Pool::Kraken, -200.f);
    // The later stun has taken the target over, and the first elite is now waiting without being
    // the target.
    ASSERT_EQ(Satelite::target.Get(), second);
    Satelite::UseSatelite();
    EXPECT_FALSE(second->isAlive) << "the strike hits the second one only";
    EXPECT_TRUE(first->isAlive);
    Satelite::FinishSatelite();
    // Finishing one strike is what hands over the elite still waiting, so the next strike has a
    // target again.
    EXPECT_EQ(Satelite::target.Get(), first) << "the first is not left stunned for good";
    Satelite::UseSatelite();
    EXPECT_FALSE(first->isAlive);

    // A target that died some other way before its strike: the next one waiting is handed over at once.
    Entity* third = Stunned<game::Karkinus>(Pool::Karkinus, 300.f);
    Entity* fourth = Stunned<game::Kraken>(Pool::Kraken, -300.f);
    // The fourth was stunned last and is the target when it dies here. The call that follows
    // strikes nobody: it only passes the target on to the third, which is why the third is still
    // alive.
    fourth->onDieEnter();
    Satelite::UseSatelite();
    EXPECT_EQ(Satelite::target.Get(), third);
    EXPECT_TRUE(third->isAlive);
}

TEST_F(SateliteTest, TheTargetIsNamedWithoutItsCloneMark) {
    Entity* e = Stunned<game::Karkinus>(Pool::Karkinus, 200.f);
    // Makes sure there is a mark to strip; without it the next check would prove nothing.
    ASSERT_NE(e->GetObject().Name().find("(Clone)"), std::string::npos);
    EXPECT_EQ(Satelite::TargetName(), "Karkinus");
    engine::World::Destroy(&e->GetObject());
    // The target is gone by now, so the name must come back empty instead of being read from a
    // dead object.
    EXPECT_EQ(Satelite::TargetName(), "");
}

TEST_F(SateliteTest, APlayersClickOnTheButtonCallsTheStrikeDown) {
    Stunned<game::Karkinus>(Pool::Karkinus, 200.f);
    Satelite::ShowButton();
    Frames(2);
    // The bounds below come from the layout, so it is brought up to date after the button has
    // appeared.
    engine::UiSystem::Layout();
    const engine::UiFrame* frame = engine::UiSystem::FrameOf(Button()->GetObject());
    ASSERT_NE(frame, nullptr);
    const glm::vec4 b = frame->ScreenBounds();
    // The bounds hold two opposite corners, x and y then z and w, so their averages give the
    // centre: edges at 100 and 300 put the pointer at 200.
    engine::InputScript::MoveMouseTo({(b.x + b.z) / 2.f, (b.y + b.w) / 2.f});
    engine::InputScript::PressMouseButton(engine::MouseButton::Left);
    Frames(1);
    // Press and release fall in separate frames, so the interface sees the button go down before
    // it comes up.
    engine::InputScript::ReleaseMouseButton(engine::MouseButton::Left);
    Frames(1);
    EXPECT_FALSE(IsButtonShown());
}

} // namespace
