#include "game/screens/Ending.h"

#include "engine/audio/AudioClip.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"
#include "game/screens/CanvasComplete.h"
#include "game/screens/CanvasCredit.h"
#include "game/screens/CanvasEnding.h"
#include "game/screens/CanvasEntity.h"
#include "game/screens/CanvasSubmit.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(Ending, [](Ending& c, FieldReader& f) {
    // Kept: a screen made in play names its music without a heap call.
    engine::KeptText music;
    f("music1", music);
    if (!music.empty()) c.music1 = engine::AudioClip::Get(music);
});

namespace {
// Shown, not yet closed by the player (a screen refused during a load never was).
template <class Screen> bool IsOpen(const Screen* screen) {
    const CanvasEntity* e = screen ? screen->entity.Get() : nullptr;
    return e && e->flag;
}
} // namespace

void Ending::OnStart() {
    Manager::GetCanvasEnding();
    StartRoutine(Play());
}

engine::Routine Ending::Play() {
    Manager::PlayMusic(music1, true);
    co_await engine::Seconds(5.f);

    if (CanvasEnding* ending = Manager::GetCanvasEnding()) ending->Set(true);
    co_await engine::Seconds(10.f);

    CanvasComplete* complete = Manager::GetCanvasComplete();
    if (complete) complete->Set(true);
    co_await engine::Seconds(1.f);
    while (IsOpen(Manager::GetCanvasComplete())) co_await engine::Seconds(1.f);

    CanvasCredit* credit = Manager::GetCanvasCredit();
    if (credit) credit->Set(true);
    co_await engine::Seconds(1.f);
    while (IsOpen(Manager::GetCanvasCredit())) co_await engine::Seconds(1.f);

    if (CanvasSubmit* submit = Manager::GetCanvasSubmit()) submit->Set(true);
}

} // namespace game
