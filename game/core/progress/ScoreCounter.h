#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace game {

// Counts the level's kill score from the manager's kill queue, one kind every 0.1 s, and shows it on
// the HUD. Made anew in every game scene, so every level starts at 0.
class ScoreCounter : public engine::Component {
public:
    static constexpr float kStepSeconds = 0.1f;

    void OnStart() override;

    // The HUD's score text shows `score`.
    void SetScoreText();

    // The kill score of the running level.
    int score = 0;

private:
    engine::Routine Counting();
};

} // namespace game
