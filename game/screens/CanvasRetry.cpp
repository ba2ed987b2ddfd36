#include "game/screens/CanvasRetry.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/UiHandlers.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/manager/Manager.h"
#include "game/screens/CanvasEntity.h"
#include "game/screens/CustomCursor.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CanvasRetry, [](CanvasRetry& c, FieldReader& f) {
    f("content", c.content)("button", c.button);
    // Kept: a screen made in play names its music without a heap call.
    engine::KeptText music;
    f("music1", music);
    if (!music.empty()) c.music1 = engine::AudioClip::Get(music);
});

namespace {
using engine::UiHandlers;
const bool kHandlersRegistered = UiHandlers::Register("CanvasRetry.Retry", &CanvasRetry::Retry) &&
                                 UiHandlers::Register("CanvasRetry.ExitToMenu", &CanvasRetry::ExitToMenu);
} // namespace

void CanvasRetry::OnCreate() {
    (void)kHandlersRegistered;
    entity = CanvasEntity::AttachScreen(*this, [this](bool flag) { Set(flag); });
}

void CanvasRetry::CountdownText(int secondsLeft, engine::ListString& out) {
    // Put together here and written in one go: the text read from data has no room, and growing it
    // piece by piece would take its memory twice on the screen's first second.
    static constexpr std::string_view kBefore = "Going back to menu in ";
    static constexpr std::string_view kAfter = " second(s)";
    char text[kBefore.size() + 16 + kAfter.size()];
    char* at = std::copy(kBefore.begin(), kBefore.end(), text);
    at = std::to_chars(at, at + 16, secondsLeft).ptr;
    at = std::copy(kAfter.begin(), kAfter.end(), at);
    out.assign(text, at);
}

// The endless scene has no exception here: after the tank's loss there it is this screen, with a
// retry of "Endless" and the way back to the menu, that gives the player a way out.
void CanvasRetry::Set(bool flag) {
    if (flag && !Manager::CanShowNormalCanvas()) return;
    if (CanvasEntity* e = entity.Get()) e->Activate(flag);
    Manager::GetCustomCursor();
    if (!flag) return;
    Manager::FadeOutAllMusic();
    Manager::PlayMusic(music1, true);
    SetButtonsInteractable(true);
    StartRoutine(Countdown());
}

void CanvasRetry::Retry() {
    SetButtonsInteractable(false);
    if (Manager* manager = Manager::m.Get()) manager->LoadScene(engine::World::SceneName(), 1, 0.f);
}

void CanvasRetry::ExitToMenu() {
    SetButtonsInteractable(false);
    Manager::LoadScene("Menu", 2);
}

void CanvasRetry::SetButtonsInteractable(bool on) {
    for (const engine::Ref<engine::Button>& b : button)
        if (engine::Button* bt = b.Get()) bt->SetInteractable(on);
}

engine::Routine CanvasRetry::Countdown() {
    int secondsLeft = kCountdownSeconds;
    while (secondsLeft > 0) {
        if (engine::Text* t = content.Get()) CountdownText(secondsLeft, t->text);
        --secondsLeft;
        co_await engine::Seconds(1.f);
    }
    if (!Manager::IsLoadingScene()) ExitToMenu();
}

} // namespace game
