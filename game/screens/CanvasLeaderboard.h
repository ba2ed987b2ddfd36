#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Image;
class Leaderboard;
class Text;
} // namespace engine

namespace game {

class CanvasEntity;
class LeaderboardClient;

// The online leaderboard: the board's first rows in three columns, rank, name and score.
class CanvasLeaderboard : public engine::Component {
public:
    static constexpr int kRows = 100;

    // The columns, one line per row.
    engine::Ref<engine::Text> rank;
    engine::Ref<engine::Text> name;
    engine::Ref<engine::Text> score;
    // The waiting sign, shown while the board is on its way.
    engine::Ref<engine::Image> logo;
    engine::Ref<LeaderboardClient> dl;
    engine::Ref<CanvasEntity> entity;
    // Closing loads the menu scene instead of reopening the menu screen.
    bool loadMenuOnClose = false;

    void OnCreate() override;

    void Set(bool flag);
    void UploadScore(const std::string& playerName, int value);
    static bool IsEntryAvailable(int i, int count) { return i < count; }
    // The close button.
    void Close();
    // The submit button.
    void OpenSubmitWindow();

private:
    engine::Routine DownloadScore(int count);
    engine::Leaderboard* Board() const;
    engine::RoutineHandle download;
};

} // namespace game
