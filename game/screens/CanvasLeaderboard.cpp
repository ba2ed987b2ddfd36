/*
 * Fills three text columns from the online board each time the screen is shown. Set starts the
 * DownloadScore routine, which asks the service for the board, polls until text has arrived and
 * then writes the columns in one go. The service is reached through the LeaderboardClient found in
 * OnCreate. Closing leads to the menu scene or the menu screen, depending on loadMenuOnClose.
 */
#include "game/screens/CanvasLeaderboard.h"

#include "engine/platform/Leaderboard.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/resources/UiHandlers.h"
#include "game/core/manager/Manager.h"
#include "game/screens/CanvasEntity.h"
#include "game/screens/CanvasMenu.h"
#include "game/screens/CanvasSubmit.h"
#include "game/screens/CustomCursor.h"
#include "game/screens/LeaderboardClient.h"
#include "game/screens/ScreenToggle.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CanvasLeaderboard, [](CanvasLeaderboard& c, FieldReader& f) {
    f("rank", c.rank)("name", c.name)("score", c.score)("logo", c.logo)("loadMenuOnClose", c.loadMenuOnClose);
});

namespace {
using engine::UiHandlers;
const bool kHandlersRegistered = UiHandlers::Register("CanvasLeaderboard.Close", &CanvasLeaderboard::Close) &&
                                 UiHandlers::Register("CanvasLeaderboard.OpenSubmitWindow",
                                                      &CanvasLeaderboard::OpenSubmitWindow);
} // namespace

void CanvasLeaderboard::OnCreate() {
    (void)kHandlersRegistered;
    entity = CanvasEntity::AttachScreen(*this, [this](bool flag) { Set(flag); });
    Manager::SetLeaderboardClient();
    dl = LeaderboardClient::Find();
}

void CanvasLeaderboard::Set(bool flag) {
    if (flag && !Manager::CanShowNormalCanvas()) return;
    if (CanvasEntity* e = entity.Get()) e->Activate(flag);
    if (Manager::IsGame()) Manager::GetCustomCursor();
    if (!flag) return;
    if (engine::Image* sign = logo.Get()) sign->SetEnabled(true);
    // A second opening before the first download has finished starts over instead of filling the
    // columns twice.
    StopRoutine(download);
    download = StartRoutine(DownloadScore(kRows));
}

engine::Routine CanvasLeaderboard::DownloadScore(int count) {
    // These pointers serve only up to the first wait. After it the columns are looked up again,
    // because a text may be gone by then.
    engine::Text* columns[] = {rank.Get(), name.Get(), score.Get()};
    for (engine::Text* t : columns)
        if (t) t->SetText("");
    if (engine::Leaderboard* service = Board()) service->RequestBoard();
    // No time limit: a silent board keeps the waiting sign up until the screen is closed. The client
    // is looked up on every poll, never held across a wait.
    engine::Leaderboard* service = nullptr;
    while (!(service = Board()) || service->ReceivedText().empty()) co_await engine::Seconds(0.1f);

    // The loop ends only with a service that is there and has text, so `service` needs no null
    // check from here on.
    if (engine::Image* sign = logo.Get()) sign->SetEnabled(false);
    const std::vector<engine::board::Row> rows = service->RowsHighToLow();
    std::string rankText, nameText, scoreText;
    for (int i = 0; i < count; ++i) {
        rankText += std::to_string(i + 1) + "\n";
        const bool has = IsEntryAvailable(i, static_cast<int>(rows.size()));
        nameText += (has ? rows[i].playerName : std::string("-")) + "\n";
        scoreText += (has ? std::to_string(rows[i].score) : std::string("-")) + "\n";
    }
    if (engine::Text* t = rank.Get()) t->SetText(rankText);
    if (engine::Text* t = name.Get()) t->SetText(nameText);
    if (engine::Text* t = score.Get()) t->SetText(scoreText);
}

void CanvasLeaderboard::UploadScore(const std::string& playerName, int value) {
    if (engine::Leaderboard* service = Board()) service->Add(playerName, value);
}

engine::Leaderboard* CanvasLeaderboard::Board() const {
    // A missing client and a client without a service both come out as null, so callers have one
    // thing to test.
    const LeaderboardClient* client = dl.Get();
    return client ? client->Service() : nullptr;
}

void CanvasLeaderboard::Close() {
    // Hidden first in both cases: the object is kept across scene loads, so a scene change alone
    // does not take it down.
    Set(false);
    if (loadMenuOnClose) {
        Manager::LoadScene("Menu", 2);
    } else {
        ToggleScreen(Manager::GetCanvasMenu());
    }
}

void CanvasLeaderboard::OpenSubmitWindow() {
    Set(false);
    if (CanvasSubmit* submit = Manager::GetCanvasSubmit()) submit->Set(true);
}

} // namespace game
