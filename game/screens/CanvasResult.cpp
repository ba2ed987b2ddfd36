/*
 * Opens the level's result: Set(true) activates the canvas, fills in scores, medal and picture
 * from Manager, then changes the music. The button handlers are registered by name, and two of
 * them close the screen before they move on. The picture goes from the screenshot render target
 * into shownTexture, while Manager gets its own reference for sharing.
 */
#include "game/screens/CanvasResult.h"

#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/World.h"
#include "engine/render/Texture.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/UiHandlers.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/manager/Manager.h"
#include "game/screens/CanvasEntity.h"
#include "game/screens/CanvasUpgrade.h"
#include "game/screens/ScreenCapture.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CanvasResult, [](CanvasResult& c, FieldReader& f) {
    f("textTotalScore", c.textTotalScore)("textHighScore", c.textHighScore)("textLevelScore",
                                                                            c.textLevelScore);
    f("medal", c.medal)("imageScreenshot", c.imageScreenshot);
    // Kept: a screen made in play names its music without a heap call.
    engine::KeptText music;
    f("music1", music);
    // An empty name leaves music1 at its null default.
    if (!music.empty()) c.music1 = engine::AudioClip::Get(music);
});

namespace {
using engine::UiHandlers;
// Evaluated during static initialisation for its side effect; the && chain stops at the first
// Register that returns false.
const bool kHandlersRegistered =
    UiHandlers::Register("CanvasResult.ShareScreenshot", &CanvasResult::ShareScreenshot) &&
    UiHandlers::Register("CanvasResult.ToggleCanvasUpgrade", &CanvasResult::ToggleCanvasUpgrade) &&
    UiHandlers::Register("CanvasResult.Redo", &CanvasResult::Redo) &&
    UiHandlers::Register("CanvasResult.OpenWebFeedback", &CanvasResult::OpenWebFeedback);

void SetNumber(const engine::Ref<engine::Text>& text, int value) {
    if (engine::Text* t = text.Get()) t->SetText(std::to_string(value));
}
} // namespace

void CanvasResult::OnCreate() {
    (void)kHandlersRegistered;
    entity = CanvasEntity::AttachScreen(*this, [this](bool flag) { Set(flag); });
}

void CanvasResult::Set(bool flag) {
    // Only an opening can be refused; a close goes through whatever Manager says.
    if (flag && !Manager::CanShowNormalCanvas()) return;
    if (CanvasEntity* e = entity.Get()) e->Activate(flag);
    if (!flag) return;
    Fill();
    // The fade comes first, so it is asked for before this screen's own clip starts; false plays
    // that clip once, where the retry screen passes true to loop.
    Manager::FadeOutAllMusic();
    Manager::PlayMusic(music1, false);
}

void CanvasResult::Fill() {
    SetNumber(textTotalScore, Manager::TotalHighScore());
    const int index = Manager::CurLevelArrayIndex();
    const int levelScore = Manager::LoadLevelScore(index);
    SetNumber(textHighScore, Manager::LoadHighScore(index));
    SetNumber(textLevelScore, levelScore);
    // The medal follows the score of this level, not its high score.
    if (engine::Object* o = medal.Get()) Manager::SetMedal(&o->GetNode(), levelScore);

    // Either this level's screenshot, read back into a texture this screen now owns (the last one
    // goes with the reference dropped here), or the shared icon, which is never ours to free. No icon
    // means no picture and nothing to share, never an error.
    std::shared_ptr<engine::Texture> picture = ScreenCapture::GetFinalScreenshot(Manager::screenshotRT);
    Manager::SetShareTexture(picture);
    shownTexture = Manager::TextureToSprite(picture);
    if (engine::Image* image = imageScreenshot.Get()) {
        // With no texture the image is switched off, and a later fill that has one switches it on
        // again.
        image->SetTexture(shownTexture);
        image->SetEnabled(shownTexture != nullptr);
    }
    // Released last, because GetFinalScreenshot above still reads from it.
    ScreenCapture::ReleaseRT(Manager::screenshotRT);
}

void CanvasResult::ShareScreenshot() {
    Manager::OpenShareNative();
}

void CanvasResult::ToggleCanvasUpgrade() {
    Set(false);
    if (CanvasUpgrade* upgrade = Manager::GetCanvasUpgrade()) upgrade->Set(true);
}

void CanvasResult::Redo() {
    Set(false);
    // Loading the running scene by its own name starts the level again, with the same call as the
    // retry screen.
    if (Manager* manager = Manager::m.Get()) manager->LoadScene(engine::World::SceneName(), 1, 0.f);
}

void CanvasResult::OpenWebFeedback() {
    Manager::OpenURL(Manager::AppMainPageAddress());
}

} // namespace game
