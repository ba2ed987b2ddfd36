/*
 * Takes a typed name and uploads it with the total high score. Set(true) fixes the score through
 * SetScore, Submit sends that stored value rather than reading the total again, and Exit then
 * leads on by scene: to the menu from the ending, or to the leaderboard from the menu.
 */
#include "game/screens/CanvasSubmit.h"

#include "engine/core/Log.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "engine/resources/UiHandlers.h"
#include "game/core/manager/Manager.h"
#include "game/screens/CanvasEntity.h"
#include "game/screens/CanvasLeaderboard.h"
#include "game/screens/CustomCursor.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CanvasSubmit, [](CanvasSubmit& c, FieldReader& f) {
    f("scoreText", c.scoreText)("name", c.name)("input", c.input);
});

namespace {
using engine::UiHandlers;
const bool kHandlersRegistered = UiHandlers::Register("CanvasSubmit.Submit", &CanvasSubmit::Submit) &&
                                 UiHandlers::Register("CanvasSubmit.Exit", &CanvasSubmit::Exit);
} // namespace

void CanvasSubmit::OnCreate() {
    (void)kHandlersRegistered;
    entity = CanvasEntity::AttachScreen(*this, [this](bool flag) { Set(flag); });
    if (engine::TextField* field = input.Get()) field->SetCharacterLimit(kNameLimit);
}

void CanvasSubmit::Set(bool flag) {
    if (flag && !Manager::CanShowNormalCanvas()) return;
    if (CanvasEntity* e = entity.Get()) e->Activate(flag);
    if (Manager::IsGame()) Manager::GetCustomCursor();
    // Only an opening refreshes the score; hiding leaves the last one in place.
    if (flag) SetScore(Manager::TotalHighScore());
}

void CanvasSubmit::SetScore(int value) {
    score = value;
    if (engine::Text* t = scoreText.Get()) t->SetText(std::to_string(value));
}

void CanvasSubmit::Submit() {
    const engine::Text* typed = name.Get();
    // A missing or empty name is refused before hasSubmitted is set, so the player can still type
    // one and press again.
    if (hasSubmitted || !typed || typed->GetText().empty()) return;
    // Set before the upload: the board gives no answer to wait for, so a failed upload (which the
    // client logs) still counts as this run's one submission.
    hasSubmitted = true;
    const std::string playerName(typed->GetText());
    engine::Log::Write(playerName + " " + std::to_string(score));
    if (CanvasLeaderboard* board = Manager::GetCanvasLeaderboard()) board->UploadScore(playerName, score);
    Exit();
}

// In a scene that is neither the ending nor the menu this does nothing, and the screen stays up.
void CanvasSubmit::Exit() {
    if (Manager::IsEnding()) {
        ExitToMenu();
    } else if (Manager::IsMenu()) {
        OpenLeaderWindow();
    }
}

void CanvasSubmit::ExitToMenu() { Manager::LoadScene("Menu", 2); }

void CanvasSubmit::OpenLeaderWindow() {
    // This screen is hidden even when there is no leaderboard to show.
    Set(false);
    if (CanvasLeaderboard* board = Manager::GetCanvasLeaderboard()) board->Set(true);
}

} // namespace game
