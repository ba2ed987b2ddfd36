#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioClip;
class Image;
class Text;
class Texture;
} // namespace engine

namespace game {

class CanvasEntity;

// The result of a completed level: total high score, the level's high score and score, its medal
// and the screenshot taken during it.
class CanvasResult : public engine::Component {
public:
    engine::Ref<engine::Text> textTotalScore;
    engine::Ref<engine::Text> textHighScore;
    engine::Ref<engine::Text> textLevelScore;
    // Its first three children are the medal's marks.
    engine::Ref<engine::Object> medal;
    engine::Ref<engine::Image> imageScreenshot;
    // Played once when the screen opens.
    engine::AudioClip* music1 = nullptr;
    engine::Ref<CanvasEntity> entity;

    void OnCreate() override;

    void Set(bool flag);
    void ShareScreenshot();
    void ToggleCanvasUpgrade();
    void Redo();
    void OpenWebFeedback();

    // The picture shown now: this screen owns it, and drops the previous one when it is replaced.
    const std::shared_ptr<engine::Texture>& ShownTexture() const { return shownTexture; }

private:
    void Fill();
    std::shared_ptr<engine::Texture> shownTexture;
};

} // namespace game
