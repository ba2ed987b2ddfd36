/*
 * Turns queued kills into points in a routine that runs from the component's start, and refreshes
 * the HUD after each one.
 */
#include "game/core/progress/ScoreCounter.h"

#include <limits>
#include <string>

#include "engine/resources/ComponentRegistry.h"
#include "engine/ui/Text.h"
#include "game/core/manager/Manager.h"
#include "game/screens/CanvasPlay.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(ScoreCounter);

void ScoreCounter::OnStart() {
    StartRoutine(Counting());
}

void ScoreCounter::SetScoreText() {
    CanvasPlay* hud = Manager::GetCanvasPlay();
    if (!hud) return;
    if (engine::Text* text = hud->score.Get()) text->SetText(std::to_string(score));
}

// The room left is compared before adding, as the sum itself could overflow: at 2147483600 there
// is room for 47, so 100 points give 2147483647.
engine::Routine ScoreCounter::Counting() {
    score = 0;
    SetScoreText();
    for (;;) {
        co_await engine::Seconds(kStepSeconds);
        Manager* mgr = Manager::m.Get();
        // With no manager or an empty queue the routine waits another step instead of ending.
        if (!mgr || mgr->entityClassDied.empty()) continue;
        const int points = Manager::TruncateToInt(Manager::GetScoreClass(mgr->GetEntityClassDied()));
        // Saturates instead of wrapping, however long a run goes on.
        score = points > std::numeric_limits<int>::max() - score ? std::numeric_limits<int>::max()
                                                                 : score + points;
        SetScoreText();
    }
}

} // namespace game
