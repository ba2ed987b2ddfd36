#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
class TextField;
} // namespace engine

namespace game {

class CanvasEntity;

// Sends the total high score to the leaderboard under a name, once per run of the program.
class CanvasSubmit : public engine::Component {
public:
    static constexpr int kNameLimit = 18;

    engine::Ref<engine::Text> scoreText;
    // The typed name: the input field's text.
    engine::Ref<engine::Text> name;
    engine::Ref<engine::TextField> input;
    engine::Ref<CanvasEntity> entity;
    // What is sent: the total high score when the screen opened.
    int score = 0;
    // The screen lives for the whole run, so this blocks every later submission until a restart.
    bool hasSubmitted = false;

    void OnCreate() override;

    void Set(bool flag);
    void SetScore(int value);
    // The send button.
    void Submit();
    // The back button, and after a submission.
    void Exit();
    void ExitToMenu();
    void OpenLeaderWindow();
};

} // namespace game
