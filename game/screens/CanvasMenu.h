#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

namespace game {

class CanvasEntity;

// The main menu: the way to level select, the leaderboard, help, settings and credits, the endless
// and soundtrack scenes, the three web pages, sharing and quitting.
class CanvasMenu : public engine::Component {
public:
    // Not used.
    engine::Ref<engine::Object> locked;
    // Shows "ver" + the game's version.
    engine::Ref<engine::Text> version;
    engine::Ref<CanvasEntity> entity;

    void OnCreate() override;

    void Set(bool flag);
    void ToggleCanvasLevel();
    void ToggleCanvasLeaderboard();
    void ToggleCanvasHelp();
    void ToggleCanvasSetting();
    void ToggleCanvasCredit();
    void OpenWebFeedback();
    void OpenWebSocial();
    void OpenWebVideo();
    void Share();
    void QuitProgram();
    void LoadSoundtrack();
    void LoadEndless();
};

} // namespace game
