/*
 * Runs the leaderboard and submit screens against a fake board, from download and display to
 * sending a score. The factory set before each test hands the screens a fake holding canned text
 * and keeps a pointer to it, through which the tests count requests and read the rows sent. Most
 * tests enter through the menu's own buttons; the one for the ending calls the screens directly.
 * The canned text must be chosen before a board is made.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Log.h"
#include "engine/platform/Leaderboard.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextField.h"
#include "game/screens/CanvasLeaderboard.h"
#include "game/screens/CanvasSubmit.h"
#include "game/screens/LeaderboardClient.h"
#include "tests/game/screens/ScreenFixture.h"

using engine::World;
using game::CanvasLeaderboard;
using game::CanvasSubmit;
using game::Manager;

namespace {

// The shipped leaderboard and submit screens over a board that answers with canned text.
class LeaderboardTest : public test::ScreenFixture {
protected:
    // The lambda runs when a board is created, not here, so it picks up whatever cannedText holds
    // at that moment. The screens' side owns the fake; the pointer kept here is only for looking
    // at it and is good for as long as that board lives.
    void SetUp() override {
        ScreenFixture::SetUp();
        engine::Leaderboard::SetFactory([this] {
            auto made = std::make_unique<engine::FakeLeaderboard>();
            fake = made.get();
            fake->cannedText = cannedText;
            return made;
        });
    }

    // A failed ASSERT leaves only this function, so the caller carries on even when the menu did
    // not come up.
    void OpenMenu() {
        ASSERT_TRUE(World::BuildScene("Menu"));
        Frames(65);
        ASSERT_TRUE(IsUp(Manager::canvasMenu.Get()));
    }
    CanvasLeaderboard* OpenBoardFromTheMenu() {
        OpenMenu();
        Click(Manager::canvasMenu.Get(), "Panel/Buttons/Leaderboard");
        Frames(30);
        return Manager::canvasLeaderboard.Get();
    }
    // Splits at each break and expects nothing after the last one: "1\n2\n" gives two lines,
    // whereas "1\n2" fails the check because the 2 is left over. An empty text gives no lines and
    // passes.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        EXPECT_EQ(start, text.size()) << "every line ends with a break";
        return lines;
    }
    // A missing sign counts as not waiting, just like a disabled one.
    static bool Waiting(CanvasLeaderboard* board) {
        const engine::Image* sign = board->logo.Get();
        return sign && sign->Enabled();
    }
    static void Type(CanvasSubmit* submit, const std::string& text) {
        engine::TextField* field = submit->input.Get();
        ASSERT_NE(field, nullptr);
        field->Focus();
        field->Type(text);
    }

    // The rows are deliberately out of order, and one name contains markup, which has to reach the
    // name column unchanged.
    std::string cannedText = R"({"scores": [{"name": "Vega", "score": 900}, {"name": "<b>Rook</b>", "score": 1200},
                                            {"name": "Ash", "score": 40}]})";
    engine::FakeLeaderboard* fake = nullptr;
};

TEST_F(LeaderboardTest, TheBoardShowsAHundredRanksItsRowsBestFirstAndDashesBelow) {
    CanvasLeaderboard* board = OpenBoardFromTheMenu();
    ASSERT_TRUE(IsUp(board));
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->requests, 1);
    EXPECT_FALSE(Waiting(board));

    const std::vector<std::string> rank = Lines(TextOf(board, "Panel/List/Rows/Rank"));
    const std::vector<std::string> name = Lines(TextOf(board, "Panel/List/Rows/Name"));
    const std::vector<std::string> score = Lines(TextOf(board, "Panel/List/Rows/Score"));
    ASSERT_EQ(rank.size(), 100u);
    ASSERT_EQ(name.size(), 100u);
    ASSERT_EQ(score.size(), 100u);
    EXPECT_EQ(rank.front(), "1");
    EXPECT_EQ(rank.back(), "100");
    // Sorted by score, the second canned row comes first. With three rows, index 3 is the first
    // rank to show a dash.
    EXPECT_EQ((std::vector<std::string>{name[0], name[1], name[2], name[3], name[99]}),
              (std::vector<std::string>{"<b>Rook</b>", "Vega", "Ash", "-", "-"}));
    EXPECT_EQ((std::vector<std::string>{score[0], score[1], score[2], score[3], score[99]}),
              (std::vector<std::string>{"1200", "900", "40", "-", "-"}));

    // Back leads to the menu screen again.
    Click(board, "Panel/Back");
    Frames(30);
    EXPECT_TRUE(IsDown(board));
    EXPECT_TRUE(IsUp(Manager::canvasMenu.Get()));
}

TEST_F(LeaderboardTest, ASilentBoardKeepsTheWaitingSignAndEmptyColumnsUntilClosed) {
    // Must come before the board is opened, since the fake copies the text when it is made.
    cannedText.clear();
    CanvasLeaderboard* board = OpenBoardFromTheMenu();
    Frames(300);
    EXPECT_TRUE(Waiting(board));
    EXPECT_EQ(TextOf(board, "Panel/List/Rows/Name"), "");
    EXPECT_EQ(TextOf(board, "Panel/List/Rows/Rank"), "");
    Click(board, "Panel/Back");
    Frames(30);
    EXPECT_TRUE(IsDown(board));
}

TEST_F(LeaderboardTest, OneSubmissionPerRunOfTheTotalHighScoreWhenTheScreenOpened) {
    SaveInt(Manager::tagnameHighScore + "0", 300);
    SaveInt(Manager::tagnameHighScore + "4", 25);
    CanvasLeaderboard* board = OpenBoardFromTheMenu();
    Click(board, "Panel/Submit");
    Frames(30);
    CanvasSubmit* submit = Manager::canvasSubmit.Get();
    ASSERT_TRUE(IsUp(submit));
    // The sum of the two saved high scores, 300 + 25. It is fixed when the screen opens, so the
    // 1000 saved next must not appear in the row sent.
    EXPECT_EQ(TextOf(submit, "Panel/Score"), "325");
    SaveInt(Manager::tagnameHighScore + "5", 1000); // later progress does not change what is sent

    Click(submit, "Panel/Send");
    EXPECT_TRUE(fake->added.empty()) << "an empty name sends nothing";
    EXPECT_TRUE(IsUp(submit));

    Type(submit, "Zoë & <Friends> of the 18+ club");
    // The kept text is 18 characters but 19 bytes in UTF-8, as ë takes two; a limit counted in
    // bytes would lose the final f.
    EXPECT_EQ(TextOf(submit, "Panel/Name/Text"), "Zoë & <Friends> of") << "18 characters, not bytes";
    engine::Log::ClearCaptured();
    Click(submit, "Panel/Send");
    Frames(30);
    ASSERT_EQ(fake->added, (std::vector<engine::board::Row>{{"Zoë & <Friends> of", 325}}));
    EXPECT_EQ(engine::Log::Captured(false), std::vector<std::string>{"Zoë & <Friends> of 325"});
    // In the menu, a submission reopens the board, which downloads it again.
    EXPECT_TRUE(IsDown(submit));
    EXPECT_TRUE(IsUp(board));
    // One request from opening the board and one from reopening it after the submission.
    EXPECT_EQ(fake->requests, 2);

    Click(board, "Panel/Submit");
    Frames(30);
    Click(submit, "Panel/Send");
    Frames(30);
    EXPECT_EQ(fake->added.size(), 1u) << "the second submission of the run does nothing";
}

TEST_F(LeaderboardTest, SubmittingInTheEndingGoesBackToTheMenu) {
    MakeManager(SceneType::Ending);
    CanvasSubmit* submit = Manager::GetCanvasSubmit();
    // Made though never shown: the checks below read the fake, which exists only once the factory
    // has run.
    Manager::GetCanvasLeaderboard();
    submit->Set(true);
    Frames(30);
    ASSERT_TRUE(IsUp(submit));
    Type(submit, "Ace");
    submit->Submit();
    EXPECT_EQ(fake->added.size(), 1u);
    EXPECT_TRUE(Manager::IsLoadingScene());
    ASSERT_TRUE(RunFor(10, [] { return World::SceneName() == "Menu"; }));
}

TEST_F(LeaderboardTest, WithoutABoardSetUpTheBoardReadsEmptyAndTheSubmitIsRefusedInTheLog) {
    // Replaces the factory from SetUp before any board is made. Unlike the silent board, having
    // none ends the wait at once and fills the columns with dashes.
    engine::Leaderboard::SetFactory(nullptr);
    CanvasLeaderboard* board = OpenBoardFromTheMenu();
    EXPECT_FALSE(Waiting(board));
    const std::vector<std::string> name = Lines(TextOf(board, "Panel/List/Rows/Name"));
    ASSERT_EQ(name.size(), 100u);
    EXPECT_EQ(name[0], "-");
    engine::Log::ClearCaptured();
    board->UploadScore("Ace", 10);
    const std::vector<std::string> log = engine::Log::Captured(false);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("the score was not sent"), std::string::npos) << log[0];
}

} // namespace
