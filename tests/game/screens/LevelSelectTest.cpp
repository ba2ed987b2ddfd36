/*
 * Drives the level select screen, its hundred buttons and the menu screens around it through real
 * scenes, then reads back what a player would see. The helpers turn a level number into an object
 * path and judge a button by its active branches, toggle and medal marks. Tests first write save
 * values, then create or open a screen, click by path and step frames so that transitions can
 * finish. The saved progress, the chosen scene name and the screens held by Manager are shared
 * static state, so the order of saving, opening and clicking decides what is seen.
 */
#include <gtest/gtest.h>

#include "engine/platform/Services.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SelectionGroup.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/VerticalList.h"
#include "game/screens/CanvasLevelButton.h"
#include "game/screens/LevelButton.h"
#include "tests/game/screens/ScreenFixture.h"

using engine::World;
using game::CanvasLevel;
using game::CanvasLevelButton;
using game::Manager;

namespace {

class LevelSelectTest : public test::ScreenFixture {
protected:
    // Levels count from 1 and sit ten to a row, so one is taken off before dividing: level 10
    // gives 9 / 10 + 1 = row 1 and level 11 gives row 2. The level is padded to three digits, so
    // level 7 in row 1 becomes "Panel/List/Row 1/Level 007".
    static std::string ButtonPath(int level) {
        char name[64];
        std::snprintf(name, sizeof name, "Panel/List/Row %d/Level %03d", (level - 1) / 10 + 1, level);
        return name;
    }
    // Gives null when there is no object at the path or it has no button component. The callers
    // here use the result without a check, so they must pass levels the screen really holds.
    static CanvasLevelButton* ButtonOf(CanvasLevel* screen, int level) {
        engine::Object* o = Part(screen, ButtonPath(level));
        return o ? o->GetComponent<CanvasLevelButton>() : nullptr;
    }
    // Reads the two branches by their own active flags and expects them to differ, so a button
    // showing both looks or neither fails here even when the returned value is what the caller
    // wanted. Both branches must exist, since they are used unchecked.
    static bool LooksUnlocked(CanvasLevel* screen, int level) {
        const std::string path = ButtonPath(level);
        const bool open = Part(screen, path + "/Unlocked")->ActiveSelf();
        EXPECT_NE(open, Part(screen, path + "/Locked")->ActiveSelf()) << "exactly one look at a time";
        return open;
    }
    // Drawn as the chosen level: its toggle is on and its mark shows.
    static bool LooksSelected(CanvasLevel* screen, int level) {
        engine::Object* o = Part(screen, ButtonPath(level));
        const engine::Toggle* t = o ? o->GetComponent<engine::Toggle>() : nullptr;
        const engine::Image* mark = t ? t->checkmark.Get() : nullptr;
        EXPECT_NE(mark, nullptr) << level;
        return t && t->IsOn() && mark && mark->Enabled();
    }
    // Start drawn as usable: its branch at full strength and taking clicks.
    static bool StartLooksEnabled(CanvasLevel* screen) {
        // The alpha is compared exactly, so a branch still fading towards full strength counts as
        // disabled.
        const engine::CanvasGroup* g = screen->start.Get();
        EXPECT_NE(g, nullptr);
        return g && g->interactable && g->alpha == 1.f;
    }
    // Counts direct children by their own active flag. A medal inside a hidden branch therefore
    // still reports its marks, which lets a locked level be checked as well.
    static int Marks(engine::Object* medal) {
        int n = 0;
        for (engine::Node* child : medal->GetNode().Children())
            n += child->GetObject().ActiveSelf() ? 1 : 0;
        return n;
    }
    // The menu scene with its menu up and the level select opened from it.
    CanvasLevel* OpenFromTheMenu() {
        // The waits let the menu come up and then let the change to level select finish. The
        // screen is returned unchecked, so tests that depend on it being up assert that
        // themselves.
        EXPECT_TRUE(World::BuildScene("Menu"));
        Frames(65);
        game::CanvasMenu* menu = Manager::canvasMenu.Get();
        EXPECT_TRUE(IsUp(menu));
        Click(menu, "Panel/Buttons/Play");
        Frames(20);
        return Manager::canvasLevel.Get();
    }
};
class MenuTest : public LevelSelectTest {};

// The shipped screen places one button template a hundred times; each placement is wired to its own
// parts and to the list's one selection group, as when every button was written out.
TEST_F(LevelSelectTest, TheHundredButtonsArePlacementsOfOneTemplateWiredToTheirOwnParts) {
    CanvasLevel* screen = Manager::GetCanvasLevel();
    ASSERT_NE(screen, nullptr);
    // A single group is expected for buttons of all ten rows. With one group per row, a level
    // could stay chosen in each row at the same time.
    engine::SelectionGroup* group = Part(screen, "Panel/List")->GetComponent<engine::SelectionGroup>();
    ASSERT_NE(group, nullptr);
    const auto buttonTemplate = engine::Resources::LoadTemplate("Canvas/Level Button");
    ASSERT_NE(buttonTemplate, nullptr);
    for (int level = 1; level <= 100; ++level) {
        SCOPED_TRACE(level);
        const std::string path = ButtonPath(level);
        engine::Object* button = Part(screen, path);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(engine::Resources::TemplateOf(button), buttonTemplate);
        const engine::Toggle* toggle = button->GetComponent<engine::Toggle>();
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->group.Get(), group);
        // Comparing addresses, not names, catches a placement whose reference still points into
        // the template or into a neighbouring button.
        EXPECT_EQ(&toggle->checkmark->GetObject(), Part(screen, path + "/Selected"));
        const CanvasLevelButton* b = button->GetComponent<CanvasLevelButton>();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(&b->text->GetObject(), Part(screen, path + "/Number"));
        EXPECT_EQ(std::string_view(b->text->text), std::to_string(level));
        EXPECT_EQ(b->medal.Get(), Part(screen, path + "/Unlocked/Medal"));
        // The size is asserted first because the next lines index the list. The order matters too:
        // slot 0 is the locked look and slot 1 the unlocked one.
        ASSERT_EQ(b->elementStatus.size(), 2u);
        EXPECT_EQ(b->elementStatus[0].Get(), Part(screen, path + "/Locked"));
        EXPECT_EQ(b->elementStatus[1].Get(), Part(screen, path + "/Unlocked"));
        // Positions are relative to the row, so x starts over after ten buttons: level 10 stands
        // at 112 * 9 = 1008 and level 11 is back at 0.
        EXPECT_EQ(button->GetComponent<engine::RectTransform>()->anchoredPosition,
                  glm::vec2(112.f * static_cast<float>((level - 1) % 10), 0.f));
    }
}

TEST_F(LevelSelectTest, LevelOneIsAlwaysOpenAndLevelNOnceLevelNMinusOneIsDone) {
    struct Case {
        std::optional<int> reached;
        std::vector<int> open, shut;
    };
    // The cases share one save and one screen and must run in this order. The unsaved case has to
    // come first, and the rising values make sure that the level about to open was still locked in
    // the case before.
    const Case cases[] = {
        {std::nullopt, {1}, {2, 3, 100}}, {0, {1}, {2, 100}},     {1, {1, 2}, {3, 100}},
        {6, {1, 6, 7}, {8, 100}},         {99, {1, 50, 100}, {}}, {100, {1, 100}, {}},
    };
    CanvasLevel* screen = Manager::GetCanvasLevel();
    ASSERT_NE(screen, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reached ? std::to_string(*c.reached) : "nothing saved");
        if (c.reached) {
            SaveInt("CurReachedLevel", *c.reached);
            // Level 100 is the last button, so a reached value of 100 has no next level to look
            // at. For smaller values the next level must still look locked, except with 0, where
            // the next level is level 1, which is open from the start. With 6 saved, level 7 stays
            // locked until the scene load below.
            if (*c.reached < 100) {
                EXPECT_EQ(LooksUnlocked(screen, *c.reached + 1), *c.reached == 0)
                    << "nothing refreshes in the middle of a scene";
            }
            // The looks are refreshed by every scene load, as when the menu scene comes back.
            World::LoadScene("Menu");
            // The screen was made before this load and is used after it, so it has to outlive the
            // scene. One frame lets the switch and the refresh take place.
            Frames(1);
        }
        // The button's own answer and its drawn look are checked separately, since the two could
        // drift apart.
        for (int n : c.open) {
            EXPECT_TRUE(ButtonOf(screen, n)->IsUnlocked()) << n;
            EXPECT_TRUE(LooksUnlocked(screen, n)) << n;
        }
        for (int n : c.shut) {
            EXPECT_FALSE(ButtonOf(screen, n)->IsUnlocked()) << n;
            EXPECT_FALSE(LooksUnlocked(screen, n)) << n;
        }
    }
}

TEST_F(LevelSelectTest, TheMedalHasAMarkForEachScoreThresholdPassed) {
    struct Case {
        int score, marks;
    };
    // The scores sit on both sides of the steps: a mark is added above 0, above 35 and above 70.
    // So 35 still gives one mark and 36 gives two, while 70 gives two and 71 gives three.
    const Case cases[] = {{0, 0}, {1, 1}, {35, 1}, {36, 2}, {70, 2}, {71, 3}, {100, 3}};
    // Reaching level 7 opens levels 1 to 8, which covers the seven scored buttons and leaves level
    // 9 locked. The values are saved before the screen is made, because nothing refreshes the
    // looks later in this test.
    SaveInt("CurReachedLevel", 7);
    // Score keys count from 0 while buttons count from 1: "LevelScore0" belongs to level 1, and
    // "LevelScore8" below belongs to level 9. That score of 90 would earn three marks if level 9
    // were open, so finding none shows that the lock decides.
    for (int i = 0; i < 7; ++i)
        SaveInt("LevelScore" + std::to_string(i), cases[i].score);
    SaveInt("LevelScore8", 90);
    CanvasLevel* screen = Manager::GetCanvasLevel();
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Marks(Part(screen, ButtonPath(i + 1) + "/Unlocked/Medal")), cases[i].marks)
            << "score " << cases[i].score;
    EXPECT_EQ(Marks(Part(screen, ButtonPath(9) + "/Unlocked/Medal")), 0) << "a locked level shows no medal";
}

TEST_F(LevelSelectTest, ALockedChoiceClearsTheSelectionAndStartThenDoesNothing) {
    // With 2 reached, levels 1 to 3 are open. Levels 2 and 3 serve as the open choices and level 7
    // as the locked one.
    SaveInt("CurReachedLevel", 2);
    CanvasLevel* screen = OpenFromTheMenu();
    ASSERT_TRUE(IsUp(screen));

    Frames(1);
    EXPECT_FALSE(StartLooksEnabled(screen)) << "nothing chosen yet";
    Click(screen, ButtonPath(2));
    EXPECT_EQ(CanvasLevel::sceneNameSet, "2");
    EXPECT_TRUE(LooksSelected(screen, 2));
    EXPECT_TRUE(StartLooksEnabled(screen));
    // The locked click must also drop the earlier choice of level 2. If that stayed, Start would
    // load a level that the player no longer sees as chosen.
    Click(screen, ButtonPath(7));
    EXPECT_EQ(CanvasLevel::sceneNameSet, std::nullopt);
    // The stored choice is gone straight after the click, but the looks are read a frame later to
    // let the screen redraw them.
    Frames(1);
    EXPECT_FALSE(LooksSelected(screen, 7)) << "a locked level is not drawn as chosen";
    EXPECT_FALSE(LooksSelected(screen, 2));
    EXPECT_FALSE(StartLooksEnabled(screen));
    Click(screen, "Panel/Start");
    // Sixty frames are twice the half second that a working Start waits before it loads, so a load
    // that had been set off by mistake would show up here.
    Frames(60);
    EXPECT_TRUE(IsUp(screen));
    EXPECT_FALSE(Manager::IsLoadingScene());

    // An open level then starts: the screen goes at once, the load half a second later.
    Click(screen, ButtonPath(3));
    EXPECT_EQ(CanvasLevel::sceneNameSet, "3");
    EXPECT_TRUE(LooksSelected(screen, 3));
    EXPECT_TRUE(StartLooksEnabled(screen));
    Click(screen, "Panel/Start");
    EXPECT_FALSE(screen->entity->flag);
    EXPECT_FALSE(Manager::IsLoadingScene());
    Frames(30);
    EXPECT_TRUE(Manager::IsLoadingScene());
    ASSERT_TRUE(RunFor(3.0, [] { return World::SceneName() == "Level - 3"; }));
    EXPECT_EQ(CanvasLevel::sceneNameSet, "3") << "the choice stays for the whole run";
}

// The grid holds ten rows and shows four: the scroll bar's thumb tells how much is in view and
// follows the scroll to the last row.
TEST_F(LevelSelectTest, TheScrollBarShowsThePartOfTheGridInViewAndFollowsTheScroll) {
    CanvasLevel* screen = OpenFromTheMenu();
    ASSERT_TRUE(IsUp(screen));
    engine::VerticalList* grid = screen->list.Get();
    engine::RectTransform* thumb = screen->scrollThumb.Get();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(thumb, nullptr);
    // A frame has to pass so that the grid is laid out and the thumb sized before either is
    // measured.
    Frames(1);
    ASSERT_TRUE(grid->CanScroll());
    const float track = Part(screen, "Panel/Scroll Bar")->GetComponent<engine::RectTransform>()->LaidOutSize().y;
    const float height = thumb->sizeDelta.y;
    // The thumb takes the same share of the track as the view takes of the content. If four of ten
    // equal rows filled the view, a track of 100 would have a thumb of 40.
    EXPECT_NEAR(height / track, grid->ViewHeight() / grid->ContentHeight(), 1e-4f);
    EXPECT_LT(height, track * 0.5f) << "less than half of the grid is in view";
    EXPECT_FLOAT_EQ(thumb->anchoredPosition.y, 0.f) << "at the top";

    grid->SetScroll(grid->MaxScroll() / 2.f);
    Frames(1);
    // The thumb moves down along negative y, hence the sign change. Its free way is the track less
    // its own height: with a track of 100 and a thumb of 40, half scroll puts it at -30 and full
    // scroll at -60, where its lower edge meets the end of the track.
    EXPECT_NEAR(-thumb->anchoredPosition.y, (track - height) / 2.f, 1e-3f);
    grid->SetScroll(grid->MaxScroll());
    Frames(1);
    EXPECT_NEAR(-thumb->anchoredPosition.y + height, track, 1e-3f) << "at the bottom of the track";
}

TEST_F(LevelSelectTest, ButtonNumbersComeFromTheDigitsOfTheirNames) {
    struct Case {
        const char* name;
        const char* number;
    };
    // Digits are joined wherever they stand, so "L1v2" gives "12". Leading zeros go but a lone
    // zero stays, so "Level 000" gives "0". The eleven digits of the last name are more than a
    // 32-bit int can hold.
    for (const Case c : {Case{"Level 001", "1"}, Case{"Level 100", "100"}, Case{"L1v2", "12"},
                         Case{"Bonus", ""}, Case{"Level 000", "0"}, Case{"Level 99999999999", ""}})
        EXPECT_EQ(game::LevelButton::NumberOf(c.name), c.number) << c.name;

    // A button whose name holds no number keeps its text and stays locked; one with leading zeros
    // opens and scores as its number.
    SaveInt("CurReachedLevel", 6);
    SaveInt("LevelScore6", 80);
    // The components are added before their text and medal are set, so this happens inside a
    // batch. The checks come straight after EndBatch with no frame in between, so the buttons must
    // have done their setup by then and need their parts in place.
    World::BeginBatch();
    engine::Object* holder = World::CreateObject("Buttons");
    holder->AddComponent<game::LevelButton>();
    std::vector<CanvasLevelButton*> buttons;
    for (const char* name : {"Level 007", "Bonus"}) {
        engine::Object* b = World::CreateObject(name, &holder->GetNode());
        World::CreateObject("Look", &b->GetNode());
        engine::Object* label = World::CreateObject("Number", &b->GetNode());
        label->AddComponent<engine::Text>()->SetText("?");
        engine::Object* medal = World::CreateObject("Medal", &b->GetNode());
        // The marks start hidden, so finding three of them active later proves that the button
        // switched them on. "Level 007" reads index 6, and its saved 80 is above the highest step
        // of 70.
        for (int i = 0; i < 3; ++i)
            World::CreateObject("Mark", &medal->GetNode())->SetActive(false);
        auto* button = b->AddComponent<CanvasLevelButton>();
        button->text = label->GetComponent<engine::Text>();
        button->medal = medal;
        buttons.push_back(button);
    }
    World::EndBatch();
    EXPECT_EQ(buttons[0]->text->GetText(), "7");
    EXPECT_TRUE(buttons[0]->IsUnlocked());
    EXPECT_EQ(Marks(buttons[0]->medal.Get()), 3);
    EXPECT_EQ(buttons[1]->text->GetText(), "?");
    EXPECT_EQ(buttons[1]->TextToIndex(), -1);
    EXPECT_FALSE(buttons[1]->IsUnlocked());
    // With no level number there is no scene to choose, so calling the change handler directly
    // must leave the choice unset.
    buttons[1]->OnValueChanged();
    EXPECT_EQ(CanvasLevel::sceneNameSet, std::nullopt);
}

TEST_F(MenuTest, TheMenuLeadsToLevelSelectAndBackShowingItsVersion) {
    CanvasLevel* level = OpenFromTheMenu();
    game::CanvasMenu* menu = Manager::canvasMenu.Get();
    EXPECT_EQ(TextOf(menu, "Panel/Version"), "ver1.0.0f");
    EXPECT_TRUE(IsUp(level));
    EXPECT_TRUE(IsDown(menu));
    // Going back swaps the two screens again, and the wait covers that change before both ends are
    // checked.
    Click(level, "Panel/Back");
    Frames(20);
    EXPECT_TRUE(IsDown(level));
    EXPECT_TRUE(IsUp(menu));
}

TEST_F(MenuTest, HelpOpensOnItsFirstPageAndItsCloseOutsideTheMenuOnlyHidesIt) {
    OpenFromTheMenu();
    game::CanvasLevel* level = Manager::canvasLevel.Get();
    Click(level, "Panel/Back");
    Frames(20);
    game::CanvasMenu* menu = Manager::canvasMenu.Get();
    Click(menu, "Panel/Buttons/Help");
    Frames(20);
    game::CanvasHelp* help = Manager::canvasHelp.Get();
    ASSERT_TRUE(IsUp(help));
    EXPECT_TRUE(IsActive(help, "Panel/Page 1"));
    EXPECT_FALSE(IsActive(help, "Panel/Page 2"));
    Click(help, "Panel/Close");
    Frames(20);
    EXPECT_TRUE(IsDown(help));
    EXPECT_TRUE(IsUp(menu));

    // In a level, a level script shows another page; closing it leaves the menu alone.
    Restart();
    MakeManager(SceneType::Game);
    // The screen is fetched anew after the restart, and the pointers from the first half are not
    // used again.
    help = Manager::GetCanvasHelp();
    Manager::SetAllCanvas(false, true);
    // Pages are numbered from 0 in the call but from 1 in the object names, so 2 shows "Page 3".
    // An index past the last page hides the page shown before and puts nothing in its place.
    help->Set(true, 2);
    EXPECT_TRUE(IsActive(help, "Panel/Page 3"));
    EXPECT_FALSE(IsActive(help, "Panel/Page 1"));
    help->Set(true, 9);
    EXPECT_FALSE(IsActive(help, "Panel/Page 3")) << "a page that does not exist shows none";
    Frames(20);
    Click(help, "Panel/Close");
    Frames(20);
    EXPECT_TRUE(IsDown(help));
    EXPECT_EQ(Manager::canvasMenu.Get(), nullptr) << "no menu was made for it";
}

TEST_F(MenuTest, TheOtherMenuButtonsReachTheirScenesPagesAndTheExit) {
    OpenFromTheMenu();
    game::CanvasLevel* level = Manager::canvasLevel.Get();
    Click(level, "Panel/Back");
    Frames(20);
    game::CanvasMenu* menu = Manager::canvasMenu.Get();
    for (const char* link : {"Panel/Links/Rate", "Panel/Links/Social", "Panel/Links/Video"})
        Click(menu, link);
    // Comparing the whole list checks the order of the clicks and also that each link opened
    // exactly one page.
    EXPECT_EQ(engine::Services::OpenedURLs(),
              (std::vector<std::string>{Manager::AppMainPageAddress(), Manager::SocialPageAddress,
                                        Manager::VideoPageAddress}));
    Click(menu, "Panel/Buttons/Endless");
    // The menu is told to close at once, before the loading screen has appeared.
    EXPECT_FALSE(menu->entity->flag);
    ASSERT_TRUE(RunFor(1.0, [] { return CountNamed("Canvas Loader 1(Clone)") == 1; }));
    ASSERT_TRUE(RunFor(2.0, [] { return World::SceneName() == "Endless"; }));

    // This goes straight to the engine, with no fade or loading screen. The menu pointer from
    // before the load is used again, so the menu has to outlive scene changes.
    World::LoadScene("Menu");
    Frames(65);
    ASSERT_TRUE(IsUp(menu));
    // Quitting ends the main loop after this frame (the frame runner stops with it).
    Click(menu, "Panel/Buttons/Quit");
    EXPECT_TRUE(World::IsQuitRequested());
}

} // namespace
