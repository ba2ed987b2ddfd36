#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/BlockRecycler.h"
#include "engine/core/Clock.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/ui/CanvasAnimator.h"
#include "engine/ui/CanvasClip.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "tests/engine/ui/UiTestSupport.h"
#include "tools/allocations/AllocationCounter.h"

using engine::CanvasAnimator;
using engine::CanvasClip;
using engine::Object;
using engine::World;
using ::testing::ElementsAre;

namespace {

std::vector<std::string>& Journal() {
    static std::vector<std::string> lines;
    return lines;
}

// The show-and-hide pattern every screen follows: Activate(true) switches the screen on and raises
// "Show"; the end-of-hide event switches it off unless it was shown again in the meantime.
class UiScreen : public engine::Component {
public:
    CanvasAnimator* anim = nullptr;
    bool flag = false;
    void Activate(bool on) {
        flag = on;
        if (on) GetObject().SetActive(true);
        anim->SetBool("Show", on);
    }
    void OnAnimEnd() {
        Journal().push_back(std::string("OnAnimEnd flag=") + (flag ? "true" : "false"));
        if (!flag) GetObject().SetActive(false);
    }
    void ShowDone() { Journal().push_back("ShowDone"); }
    void Beat() { Journal().push_back("Beat"); }
};

} // namespace

// Registered, as the game's screens are, so that handlers find it by its class name.
IRONHULL_REGISTER_COMPONENT(UiScreen);

namespace {

[[maybe_unused]] const bool kHandlers =
    engine::UiHandlers::Register("UiScreen.OnAnimEnd", &UiScreen::OnAnimEnd) &&
    engine::UiHandlers::Register("UiScreen.ShowDone", &UiScreen::ShowDone) &&
    engine::UiHandlers::Register("UiScreen.Beat", &UiScreen::Beat);

engine::HandlerBinding Handler(const char* method) {
    engine::HandlerBinding b;
    b.method = method;
    return b;
}

// The panel slides in from the left and the screen fades in over `length`; the hide clip reverses it.
std::shared_ptr<const CanvasClip> Slide(float length, float fromX, float toX, float fromAlpha, float toAlpha,
                                        const char* endHandler) {
    CanvasClip::Record r;
    r.length = length;
    r.tracks.push_back({"Panel",
                        CanvasClip::Property::Offset,
                        CanvasClip::Ease::Linear,
                        {{0.f, fromX, 0.f}, {length, toX, 0.f}}});
    r.tracks.push_back(
        {".", CanvasClip::Property::Alpha, CanvasClip::Ease::Linear, {{0.f, fromAlpha}, {length, toAlpha}}});
    r.events.push_back({length, Handler(endHandler)});
    std::string error;
    auto clip = CanvasClip::FromRecord(r, "slide", error);
    EXPECT_TRUE(clip) << error;
    return clip;
}

class CanvasAnimatorTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        Journal().clear();
        World::BeginBatch();
        root = MakeCanvas("Screen");
        group = root->AddComponent<engine::CanvasGroup>();
        anim = root->AddComponent<CanvasAnimator>();
        screen = root->AddComponent<UiScreen>();
        screen->anim = anim;
        panel = MakeElement("Panel", root, {0.5f, 0.5f}, {0, 0}, {400, 300})
                    ->GetComponent<engine::RectTransform>();
        anim->SetClips(Slide(0.5f, -600.f, 0.f, 0.f, 1.f, "UiScreen.ShowDone"),
                       Slide(0.25f, 0.f, -600.f, 1.f, 0.f, "UiScreen.OnAnimEnd"));
        World::EndBatch();
        // Screens are created and then hidden at boot.
        root->SetActive(false);
    }
    // Runs frames until the journal has grown by one line; false after `limit` frames.
    bool RunUntilNextEvent(int limit = 120) {
        size_t n = Journal().size();
        return World::RunUntil([&] { return Journal().size() > n; }, limit);
    }
    Object* root = nullptr;
    engine::CanvasGroup* group = nullptr;
    CanvasAnimator* anim = nullptr;
    UiScreen* screen = nullptr;
    engine::RectTransform* panel = nullptr;
};

TEST_F(CanvasAnimatorTest, ShowRunsInRealTimeWhileTheGameIsPaused) {
    engine::Clock::SetTimeScale(0.f);
    screen->Activate(true);
    Frames(1);
    EXPECT_EQ(anim->CurrentState(), CanvasAnimator::State::Showing);
    EXPECT_FLOAT_EQ(panel->animOffset.x, -600.f);
    EXPECT_FLOAT_EQ(group->alpha, 0.f);
    Frames(15); // a quarter of a second
    EXPECT_NEAR(panel->animOffset.x, -300.f, 1.f);
    EXPECT_NEAR(group->alpha, 0.5f, 0.01f);
    ASSERT_TRUE(RunUntilNextEvent());
    EXPECT_THAT(Journal(), ElementsAre("ShowDone"));
    EXPECT_FLOAT_EQ(panel->animOffset.x, 0.f);
    EXPECT_FLOAT_EQ(group->alpha, 1.f);
    // Finished: the pose stays and the event does not come again.
    Frames(60);
    EXPECT_THAT(Journal(), ElementsAre("ShowDone"));
    EXPECT_FALSE(anim->IsPlaying());
}

TEST_F(CanvasAnimatorTest, TheEventAtTheLastFrameOfTheHideSwitchesTheScreenOff) {
    screen->Activate(true);
    ASSERT_TRUE(RunUntilNextEvent());
    screen->Activate(false);
    ASSERT_TRUE(RunUntilNextEvent());
    EXPECT_THAT(Journal(), ElementsAre("ShowDone", "OnAnimEnd flag=false"));
    EXPECT_FALSE(root->ActiveSelf());
    EXPECT_FLOAT_EQ(panel->animOffset.x, -600.f);
    Frames(30);
    EXPECT_EQ(Journal().size(), 2u);
}

TEST_F(CanvasAnimatorTest, ActivationResetsToIdleWithDefaultParameters) {
    screen->Activate(true);
    Frames(10);
    // Switched off without its hide, the way the preloader forces screens off.
    root->SetActive(false);
    root->SetActive(true);
    EXPECT_EQ(anim->CurrentState(), CanvasAnimator::State::Idle);
    EXPECT_FALSE(anim->GetBool("Show"));
    Frames(60);
    EXPECT_EQ(anim->CurrentState(), CanvasAnimator::State::Idle);
    EXPECT_TRUE(Journal().empty());

    // The next show starts from the beginning.
    screen->Activate(true);
    Frames(1);
    EXPECT_FLOAT_EQ(panel->animOffset.x, -600.f);
    ASSERT_TRUE(RunUntilNextEvent());
    EXPECT_THAT(Journal(), ElementsAre("ShowDone"));
}

TEST_F(CanvasAnimatorTest, HidingDuringTheShowLetsTheShowFinishWithItsEventFirst) {
    screen->Activate(true);
    Frames(12);
    screen->Activate(false);
    Frames(1);
    EXPECT_EQ(anim->CurrentState(), CanvasAnimator::State::Showing);
    EXPECT_GT(panel->animOffset.x, -600.f + 100.f); // still sliding in
    ASSERT_TRUE(RunUntilNextEvent());
    EXPECT_THAT(Journal(), ElementsAre("ShowDone"));
    Frames(1);
    EXPECT_EQ(anim->CurrentState(), CanvasAnimator::State::Hiding);
    ASSERT_TRUE(RunUntilNextEvent());
    EXPECT_THAT(Journal(), ElementsAre("ShowDone", "OnAnimEnd flag=false"));
    EXPECT_FALSE(root->ActiveSelf());
}

TEST_F(CanvasAnimatorTest, ShowingAgainDuringTheHideKeepsTheScreenAndShowsItAfterTheHide) {
    screen->Activate(true);
    ASSERT_TRUE(RunUntilNextEvent());
    screen->Activate(false);
    Frames(5);
    screen->Activate(true);
    // The hide plays to its end; its late end event finds the flag set and leaves the screen on.
    ASSERT_TRUE(RunUntilNextEvent());
    EXPECT_THAT(Journal(), ElementsAre("ShowDone", "OnAnimEnd flag=true"));
    EXPECT_TRUE(root->ActiveSelf());
    Frames(1);
    EXPECT_EQ(anim->CurrentState(), CanvasAnimator::State::Showing);
    ASSERT_TRUE(RunUntilNextEvent());
    EXPECT_THAT(Journal(), ElementsAre("ShowDone", "OnAnimEnd flag=true", "ShowDone"));
}

TEST_F(CanvasAnimatorTest, SettingShowOnAHiddenScreenIsHarmless) {
    anim->SetBool("Show", false);
    anim->SetBool("Show", true);
    Frames(60);
    EXPECT_FALSE(root->ActiveSelf());
    EXPECT_TRUE(Journal().empty());
}

TEST_F(CanvasAnimatorTest, ALoopFiresItsEventsOnEveryPassAndStopsWhileDisabled) {
    World::BeginBatch();
    Object* button = MakeElement("Strike", MakeCanvas("Hud"), {0.5f, 0.5f}, {0, 0}, {80, 80});
    auto* image = button->AddComponent<engine::Image>();
    button->AddComponent<UiScreen>();
    auto* pulse = button->AddComponent<CanvasAnimator>();
    CanvasClip::Record r;
    r.length = 0.5f;
    r.loop = true;
    r.tracks.push_back({".",
                        CanvasClip::Property::Color,
                        CanvasClip::Ease::Linear,
                        {{0.f, 1, 1, 1, 1}, {0.5f, 1, 0, 0, 1}}});
    r.events.push_back({0.f, Handler("UiScreen.Beat")});
    std::string error;
    pulse->SetClips(nullptr, nullptr, CanvasClip::FromRecord(r, "pulse", error));
    World::EndBatch();

    Frames(70); // enter the loop, then passes starting at 0.5 s and 1 s
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "Beat"), 3);
    EXPECT_EQ(pulse->CurrentState(), CanvasAnimator::State::Looping);

    pulse->SetEnabled(false);
    glm::vec4 held = image->color;
    Frames(20);
    EXPECT_EQ(image->color, held);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "Beat"), 3);
}

TEST_F(CanvasAnimatorTest, ClipsReadFromTheirFileForm) {
    std::string error;
    auto clip = CanvasClip::Parse(nlohmann::json::parse(R"({ "length": 2,
        "tracks": [ { "target": "Panel", "property": "scale", "ease": "smooth", "keys": [[0, 0.5], [0.4, 1]] },
                    { "property": "color", "keys": [[0.1, 1, 0, 0]] } ],
        "events": [ { "time": 9, "handler": { "method": "UiScreen.Beat" } } ] })"),
                                  "file", error);
    ASSERT_TRUE(clip) << error;
    // An event past the length belongs to the last frame.
    EXPECT_FLOAT_EQ(clip->length, 2.f);
    ASSERT_EQ(clip->events.size(), 1u);
    EXPECT_FLOAT_EQ(clip->events[0].time, 2.f);
    EXPECT_EQ(clip->tracks[0].Sample(0.2f), glm::vec4(0.75f, 0.75f, 0, 0));
    EXPECT_EQ(clip->tracks[1].Sample(5.f), glm::vec4(1, 0, 0, 1));

    const char* bad[] = {
        R"({ "tracks": [ { "property": "offset", "keys": [[0, 1]] } ] })",
        R"({ "tracks": [ { "property": "wobble", "keys": [[0, 1]] } ] })",
        R"({ "tracks": [ { "property": "alpha", "keys": [[1, 0], [0, 1]] } ] })",
        R"({ "events": [ { "time": 0, "handler": "NoDot" } ] })",
        R"({ "lenght": 1 })",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        error.clear();
        EXPECT_EQ(CanvasClip::Parse(nlohmann::json::parse(text), "bad", error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

} // namespace

namespace {

// Screens are made in play (the one shown when the tank is lost, the result): once one has been made,
// another binds its clips' tracks and events, its show parameter and its place among the canvases and
// animators in memory kept from before, not the heap.
TEST_F(CanvasAnimatorTest, AScreenMadeAgainInPlayIsBoundWithoutAHeapCall) {
    const std::shared_ptr<const CanvasClip> show = anim->showClip, hide = anim->hideClip;
    const auto makeScreen = [&] {
        World::BeginBatch();
        Object* again = MakeCanvas("Screen");
        again->AddComponent<engine::CanvasGroup>();
        CanvasAnimator* animator = again->AddComponent<CanvasAnimator>();
        animator->showClip = show;
        animator->hideClip = hide;
        again->AddComponent<UiScreen>()->anim = animator;
        MakeElement("Panel", again, {0.5f, 0.5f}, {0, 0}, {400, 300});
        World::EndBatch();
        animator->SetBool("Show", true);
        return again;
    };
    for (int warm = 0; warm < 3; ++warm) {
        World::Destroy(makeScreen());
        Frames(1);
    }
    const long before = allocations::Count();
    Object* made = makeScreen();
    if (engine::BlockRecycler::kIsRecycling) {
        EXPECT_EQ(allocations::Count() - before, 0);
    }

    // Bound as before: the show slides the panel in and fires its event.
    Frames(1);
    CanvasAnimator* animator = made->GetComponent<CanvasAnimator>();
    EXPECT_EQ(animator->CurrentState(), CanvasAnimator::State::Showing);
    ASSERT_TRUE(RunUntilNextEvent());
    EXPECT_THAT(Journal(), ElementsAre("ShowDone"));
    EXPECT_FLOAT_EQ(made->GetNode().Find("Panel")->GetObject().GetComponent<engine::RectTransform>()->animOffset.x,
                    0.f);
}

} // namespace
