#pragma once

#include <string>
#include <vector>

#include "engine/core/BlockRecycler.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class AudioClip;
class Button;
class Text;
} // namespace engine

namespace game {

class CanvasEntity;

// The game-over screen: a retry, a way back to the menu, and a 20 s countdown to the menu.
class CanvasRetry : public engine::Component {
public:
    static constexpr int kCountdownSeconds = 20;

    // The countdown text.
    engine::Ref<engine::Text> content;
    // In recycled memory: the screen is made when the tank is lost, in play.
    engine::ListVector<engine::Ref<engine::Button>> button;
    // Looped while the screen is up.
    engine::AudioClip* music1 = nullptr;
    engine::Ref<CanvasEntity> entity;

    void OnCreate() override;

    void Set(bool flag);
    void Retry();
    void ExitToMenu();

    // Written over `out` in place: the screen's text keeps its room from second to second.
    static void CountdownText(int secondsLeft, engine::ListString& out);

private:
    void SetButtonsInteractable(bool on);
    engine::Routine Countdown();
};

} // namespace game
