/*
 * Lets the player raise three tank levels and, on closing, moves the game to the next scene. The
 * levels and upgradePoint live in Tank's statics; the screen only mirrors them through Refresh.
 * SetNextLevel must run before the screen closes, as Set(false) loads the scene name it stored.
 * Spending the last point, or opening with none, starts CloseIn, which ends in that same
 * Set(false).
 */
#include "game/screens/CanvasUpgrade.h"

#include <string>

#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/UiHandlers.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "game/core/manager/Manager.h"
#include "game/player/Tank.h"
#include "game/screens/CanvasEntity.h"
#include "game/screens/CustomCursor.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CanvasUpgrade, [](CanvasUpgrade& c, FieldReader& f) {
    f("sliderDamage", c.sliderDamage)("sliderDefence", c.sliderDefence)("sliderSpeed", c.sliderSpeed);
    f("buttonDamage", c.buttonDamage)("buttonDefence", c.buttonDefence)("buttonSpeed", c.buttonSpeed);
});

namespace {
using engine::UiHandlers;
const bool kHandlersRegistered =
    UiHandlers::Register("CanvasUpgrade.UpgradeDamage", &CanvasUpgrade::UpgradeDamage) &&
    UiHandlers::Register("CanvasUpgrade.UpgradeDefence", &CanvasUpgrade::UpgradeDefence) &&
    UiHandlers::Register("CanvasUpgrade.UpgradeSpeed", &CanvasUpgrade::UpgradeSpeed);

void SetMax(const engine::Ref<engine::Slider>& slider) {
    if (engine::Slider* s = slider.Get()) s->SetMaxValue(static_cast<float>(Tank::maxLevel));
}
void Show(const engine::Ref<engine::Slider>& slider, int level) {
    if (engine::Slider* s = slider.Get()) s->SetValue(static_cast<float>(level));
}
void Enable(const engine::Ref<engine::Button>& button, bool on) {
    if (engine::Button* b = button.Get()) b->SetInteractable(on);
}
} // namespace

void CanvasUpgrade::OnCreate() {
    (void)kHandlersRegistered;
    entity = CanvasEntity::AttachScreen(*this, [this](bool flag) { Set(flag); });
    SetMax(sliderDamage);
    SetMax(sliderDefence);
    SetMax(sliderSpeed);
}

// If Manager::maxLevel were 10, finishing level 3 would give "Level - 4", and level 10 or above
// would give "Ending".
void CanvasUpgrade::SetNextLevel(int level) {
    curLevel = level;
    nextLevelSceneName = level < Manager::maxLevel ? "Level - " + std::to_string(level + 1) : "Ending";
}

bool CanvasUpgrade::IsNextLevelAvailable() const {
    return curLevel < Manager::maxLevel;
}

void CanvasUpgrade::Set(bool flag) {
    if (flag) {
        // A refused opening returns before the timer below, so no close is left pending for a
        // screen that never showed.
        if (!Manager::CanShowNormalCanvas()) return;
        if (CanvasEntity* e = entity.Get()) e->Activate(true);
        Refresh();
        if (Tank::upgradePoint <= 0) StartRoutine(CloseIn(kCloseWithoutPointsSeconds));
        return;
    }

    CanvasEntity* e = entity.Get();
    // Only a close of a screen that was up saves, loads on and counts an advertisement: the
    // all-screens hide of a scene load reaches this screen too, shown or not.
    const bool wasShown = e && e->flag;
    if (e) e->Activate(false);
    if (!wasShown) return;
    // Saving does not depend on a manager, unlike the scene load and the advertisement count.
    Tank::Save();
    if (Manager* manager = Manager::m.Get()) {
        manager->LoadScene(nextLevelSceneName, curLevel < Manager::maxLevel ? 1 : 2, kNextSceneDelaySeconds);
        manager->RequestAdCountDelayed(kAdDelaySeconds);
    }
    Manager::GetCustomCursor();
}

// One spent point can change what the other two upgrades may still buy, so all three sliders and
// buttons are refreshed together.
void CanvasUpgrade::Refresh() {
    Show(sliderDamage, Tank::levelDamage);
    Show(sliderDefence, Tank::levelDefence);
    Show(sliderSpeed, Tank::levelSpeed);
    Enable(buttonDamage, Tank::CanUpgradeDamage());
    Enable(buttonDefence, Tank::CanUpgradeDefence());
    Enable(buttonSpeed, Tank::CanUpgradeSpeed());
}

// Each call with no point left starts another CloseIn. The first to finish closes the screen; a
// later one finds it hidden, and Set returns before saving or loading again.
void CanvasUpgrade::CloseIfNoPointLeft(float delay) {
    if (Tank::upgradePoint <= 0) StartRoutine(CloseIn(delay));
}

// The check is made again at the press, so one that can no longer buy anything spends no point but
// still refreshes the screen.
void CanvasUpgrade::UpgradeDamage() {
    if (Tank::CanUpgradeDamage()) Tank::UpgradeDamage();
    Refresh();
    CloseIfNoPointLeft(kCloseAfterLastPointSeconds);
}

void CanvasUpgrade::UpgradeDefence() {
    if (Tank::CanUpgradeDefence()) Tank::UpgradeDefence();
    Refresh();
    CloseIfNoPointLeft(kCloseAfterLastPointSeconds);
}

void CanvasUpgrade::UpgradeSpeed() {
    if (Tank::CanUpgradeSpeed()) Tank::UpgradeSpeed();
    Refresh();
    CloseIfNoPointLeft(kCloseAfterLastPointSeconds);
}

engine::Routine CanvasUpgrade::CloseIn(float seconds) {
    co_await engine::Seconds(seconds);
    Set(false);
    closedProperly = true;
}

} // namespace game
