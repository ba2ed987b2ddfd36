#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/platform/Leaderboard.h"

namespace game {

// The object through which the screens reach the online board. It is made once from its template,
// kept across scene loads and found by its name; it hands the board's answers over every frame.
class LeaderboardClient : public engine::Component {
public:
    void OnCreate() override;
    void OnUpdate() override;

    engine::Leaderboard* Service() const { return service.get(); }
    // The client in the running program, found by its object's name; null when there is none.
    static LeaderboardClient* Find();

private:
    std::unique_ptr<engine::Leaderboard> service;
};

} // namespace game
