#include "game/screens/CanvasLevelButton.h"

#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/UiHandlers.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/core/manager/Manager.h"
#include "game/screens/CanvasLevel.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CanvasLevelButton, [](CanvasLevelButton& c, FieldReader& f) {
    f("text", c.text)("medal", c.medal)("elementStatus", c.elementStatus);
    f("status", c.status,
      {{"Locked", CanvasLevelButton::LevelStatus::Locked},
       {"Unlocked", CanvasLevelButton::LevelStatus::Unlocked}});
});

namespace {
const bool kHandlersRegistered =
    engine::UiHandlers::Register("CanvasLevelButton.OnValueChanged", &CanvasLevelButton::OnValueChanged);

constexpr size_t kLockedLook = 0;
constexpr size_t kUnlockedLook = 1;
} // namespace

void CanvasLevelButton::OnCreate() {
    (void)kHandlersRegistered;
    // A level completed in the last run shows as open once the menu scene is back.
    engine::World::SubscribeAfterLoad(this, [this] { CheckStatus(); });
    CheckStatus();
}

void CanvasLevelButton::CheckStatus() {
    for (const engine::Ref<engine::Object>& look : elementStatus)
        if (engine::Object* o = look.Get()) o->SetActive(false);
    const size_t look = IsUnlocked() ? kUnlockedLook : kLockedLook;
    if (look < elementStatus.size())
        if (engine::Object* o = elementStatus[look].Get()) o->SetActive(true);
    if (look == kUnlockedLook) CheckMedal();
}

bool CanvasLevelButton::IsUnlocked() const {
    const int index = TextToIndex();
    return index >= 0 && index < Manager::LoadReachedLevel() + 1;
}

void CanvasLevelButton::CheckMedal() {
    const int index = TextToIndex();
    if (index < 0) return;
    if (engine::Object* o = medal.Get()) Manager::SetMedal(&o->GetNode(), Manager::LoadLevelScore(index));
}

int CanvasLevelButton::TextToIndex() const {
    const engine::Text* t = text.Get();
    if (!t) return -1;
    const std::string_view s = t->GetText();
    // Only a plain level number counts: anything else leaves the button locked.
    if (s.empty() || s.size() > 6) return -1;
    int n = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return -1;
        n = n * 10 + (ch - '0');
    }
    return n - 1;
}

void CanvasLevelButton::OnValueChanged() {
    if (IsUnlocked()) {
        CanvasLevel::sceneNameSet = text->GetText();
        return;
    }
    CanvasLevel::sceneNameSet.reset();
    // A locked level is never drawn as the chosen one: with the selection cleared, no button is.
    if (engine::Toggle* toggle = GetObject().GetComponent<engine::Toggle>()) toggle->SetIsOnWithoutNotify(false);
}

} // namespace game
