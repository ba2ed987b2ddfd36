/*
 * Leads from the main menu to the other screens, to scenes and to pages outside the game. The
 * handlers are registered by name for the UI; those that open a screen or load a scene first hide
 * the menu through Set, then toggle or load. Set also hands its flag to the custom cursor, which
 * therefore follows the menu both ways. Help, level select and the leaderboard toggle the menu
 * again from their own close handlers.
 */
#include "game/screens/CanvasMenu.h"

#include "engine/core/World.h"
#include "engine/platform/Services.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/UiHandlers.h"
#include "engine/ui/Text.h"
#include "game/core/manager/Manager.h"
#include "game/screens/CanvasCredit.h"
#include "game/screens/CanvasEntity.h"
#include "game/screens/CanvasHelp.h"
#include "game/screens/CanvasLeaderboard.h"
#include "game/screens/CanvasLevel.h"
#include "game/screens/CanvasSetting.h"
#include "game/screens/CustomCursor.h"
#include "game/screens/ScreenToggle.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CanvasMenu, [](CanvasMenu& c, FieldReader& f) {
    f("locked", c.locked)("version", c.version);
});

namespace {
using engine::UiHandlers;
const bool kHandlersRegistered =
    UiHandlers::Register("CanvasMenu.ToggleCanvasLevel", &CanvasMenu::ToggleCanvasLevel) &&
    UiHandlers::Register("CanvasMenu.ToggleCanvasLeaderboard", &CanvasMenu::ToggleCanvasLeaderboard) &&
    UiHandlers::Register("CanvasMenu.ToggleCanvasHelp", &CanvasMenu::ToggleCanvasHelp) &&
    UiHandlers::Register("CanvasMenu.ToggleCanvasSetting", &CanvasMenu::ToggleCanvasSetting) &&
    UiHandlers::Register("CanvasMenu.ToggleCanvasCredit", &CanvasMenu::ToggleCanvasCredit) &&
    UiHandlers::Register("CanvasMenu.OpenWebFeedback", &CanvasMenu::OpenWebFeedback) &&
    UiHandlers::Register("CanvasMenu.OpenWebSocial", &CanvasMenu::OpenWebSocial) &&
    UiHandlers::Register("CanvasMenu.OpenWebVideo", &CanvasMenu::OpenWebVideo) &&
    UiHandlers::Register("CanvasMenu.Share", &CanvasMenu::Share) &&
    UiHandlers::Register("CanvasMenu.QuitProgram", &CanvasMenu::QuitProgram) &&
    UiHandlers::Register("CanvasMenu.LoadSoundtrack", &CanvasMenu::LoadSoundtrack) &&
    UiHandlers::Register("CanvasMenu.LoadEndless", &CanvasMenu::LoadEndless);
} // namespace

void CanvasMenu::OnCreate() {
    (void)kHandlersRegistered;
    entity = CanvasEntity::AttachScreen(*this, [this](bool flag) { Set(flag); });
    // A version of "1.2" reads "ver1.2", with no space between.
    if (engine::Text* t = version.Get()) t->SetText("ver" + Manager::version);
}

void CanvasMenu::Set(bool flag) {
    // A refused show returns before the cursor is touched, so the cursor keeps the state it had.
    if (flag && !Manager::CanShowNormalCanvas()) return;
    if (CanvasEntity* e = entity.Get()) e->Activate(flag);
    if (CustomCursor* cursor = Manager::GetCustomCursor()) cursor->Set(flag);
}

void CanvasMenu::ToggleCanvasLevel() {
    Set(false);
    ToggleScreen(Manager::GetCanvasLevel());
}

void CanvasMenu::ToggleCanvasLeaderboard() {
    Set(false);
    ToggleScreen(Manager::GetCanvasLeaderboard());
}

void CanvasMenu::ToggleCanvasHelp() {
    Set(false);
    // The menu's help always opens on the first page.
    if (CanvasHelp* help = Manager::GetCanvasHelp()) {
        const CanvasEntity* e = help->entity.Get();
        // The wanted state is the opposite of the entity's flag. That flag turns false as soon as
        // a hide begins, so a press during the hide clip opens the help again. Without an entity
        // the result is a show.
        help->Set(!(e && e->flag), 0);
    }
}

void CanvasMenu::ToggleCanvasSetting() {
    Set(false);
    ToggleScreen(Manager::GetCanvasSetting());
}

void CanvasMenu::ToggleCanvasCredit() {
    Set(false);
    ToggleScreen(Manager::GetCanvasCredit());
}

void CanvasMenu::OpenWebFeedback() {
    // Unlike the screen handlers, this one leaves the menu up, since no other screen of the game
    // takes its place.
    Manager::OpenURL(Manager::AppMainPageAddress());
}

void CanvasMenu::OpenWebSocial() {
    Manager::OpenURL(Manager::SocialPageAddress);
}

void CanvasMenu::OpenWebVideo() {
    Manager::OpenURL(Manager::VideoPageAddress);
}

void CanvasMenu::Share() {
    Manager::OpenShareNative();
}

void CanvasMenu::QuitProgram() {
    engine::Services::Quit();
}

void CanvasMenu::LoadSoundtrack() {
    // The menu's object is kept across scene loads, so it is hidden here and not left to the scene
    // change.
    Set(false);
    Manager::LoadScene("Soundtrack", 2);
}

void CanvasMenu::LoadEndless() {
    Set(false);
    Manager::LoadScene("Endless", 1);
}

} // namespace game
