#include "tools/bot/ScreenReader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/GuiTexture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/core/units/Entity.h"
#include "game/core/manager/Manager.h"
#include "game/player/Pad.h"
#include "game/player/ThirdPersonCamera.h"
#include "game/screens/CanvasEntity.h"
#include "game/screens/CanvasHelp.h"
#include "game/screens/CanvasPlay.h"
#include "game/screens/CanvasResult.h"
#include "game/screens/CanvasRetry.h"

namespace bot {

namespace {

// Each screen keeps the show state of its own object from its creation on.
template <class Screen> bool IsShown(const engine::Ref<Screen>& screen) {
    const Screen* s = screen.Get();
    if (!s) return false;
    const game::CanvasEntity* e = s->entity.Get();
    return e && e->flag;
}

// Room enough for any screen's buttons and any level's enemies: the lists take it once, so that the
// reader costs no heap call when a screen or a wave bigger than any before comes up in play.
constexpr size_t kButtonRoom = 64;
constexpr size_t kThreatRoom = 512;

// The button search's list, kept from call to call; its room is taken on the first read, at the start,
// not when the first screen with buttons comes up in play.
std::vector<engine::Button*>& FoundButtons() {
    static std::vector<engine::Button*> found;
    return found;
}

void AddButtons(const engine::Object& screen, std::vector<ScreenState::Button>& out) {
    std::vector<engine::Button*>& found = FoundButtons();
    found.clear();
    screen.GetComponentsInChildren<engine::Button>(found);
    for (const engine::Button* b : found) {
        if (!b->IsInteractable()) continue;
        const engine::RectTransform* rect = b->GetComponent<engine::RectTransform>();
        const engine::Text* text = b->GetObject().GetComponentInChildren<engine::Text>();
        ScreenState::Button button;
        button.label = text ? std::string_view(text->GetText()) : std::string_view(b->GetObject().Name());
        button.rect = rect ? rect->ScreenRect() : glm::vec4(0.f);
        if (button.rect.z > 0.f && button.rect.w > 0.f) out.push_back(button);
    }
}

float SignedTurn(glm::vec3 from, glm::vec3 to) {
    from.y = 0.f;
    to.y = 0.f;
    if (glm::length(from) < 1e-5f || glm::length(to) < 1e-5f) return 0.f;
    from = glm::normalize(from);
    to = glm::normalize(to);
    // Positive turns forward towards right, as the world's rotations do.
    const float angle = std::atan2(from.z * to.x - from.x * to.z, glm::dot(from, to));
    return glm::degrees(angle);
}

glm::vec4 StickArea(const engine::Ref<game::Pad>& pad) {
    const game::Pad* p = pad.Get();
    const engine::GuiTexture* area = p ? p->gui.Get() : nullptr;
    return area ? area->PixelRect() : glm::vec4(0.f);
}

} // namespace

ScreenState ScreenReader::Read() {
    ScreenState s;
    Read(s);
    return s;
}

void ScreenReader::Read(ScreenState& s, bool isListed) {
    s.buttons.clear();
    s.threats.clear();
    s.pick.Clear();
    s.buttons.reserve(kButtonRoom);
    s.threats.reserve(kThreatRoom);
    FoundButtons().reserve(kButtonRoom);
    s.canControl = s.isHelpShown = s.isResultShown = s.isGameOverShown = false;
    s.hull = 0.f;
    s.width = engine::Screen::Width();
    s.height = engine::Screen::Height();
    s.isMobile = game::Manager::IsMobile();
    s.moveStick = s.lookStick = glm::vec4(0.f);
    const game::Manager* m = game::Manager::m.Get();
    if (!m) return;
    s.moveStick = StickArea(m->dpad);
    s.lookStick = StickArea(m->rpad);
    s.canControl = m->CanControl();
    s.isHelpShown = IsShown(game::Manager::canvasHelp);
    s.isResultShown = IsShown(game::Manager::canvasResult);
    s.isGameOverShown = IsShown(game::Manager::canvasRetry);
    if (s.isHelpShown) AddButtons(game::Manager::canvasHelp->GetObject(), s.buttons);
    // The strike's button on the HUD, while it is up. Nothing else of the HUD is pressed, so the HUD is
    // laid out only then.
    if (IsShown(game::Manager::canvasPlay)) {
        const engine::Button* strike = game::Manager::canvasPlay->GetSateliteButton();
        if (strike && strike->GetObject().ActiveInHierarchy()) {
            engine::UiSystem::Layout();
            AddButtons(strike->GetObject(), s.buttons);
        }
    }
    if (const game::Entity* hull = m->user.Get()) s.hull = hull->curHp;

    const game::ThirdPersonCamera* rig = m->thirdPersonCamera.Get();
    const engine::Camera* camera = rig ? rig->mainCam.Get() : nullptr;
    if (!camera) return;
    const engine::Node& view = camera->GetNode();
    // Nothing moves while the screen is read.
    const glm::vec3 eye = view.Position();
    // Enemies of the tank, so none while it is gone; what is asked of the tank is asked once.
    const game::Entity* user = m->user.Get();
    if (!user || user->IsDestroyed()) return;
    const game::Faction side = user->faction;
    for (const engine::Ref<game::Entity>& slot : m->UsedEntitySlots()) {
        const game::Entity* e = slot.Get();
        if (!e || !e->isAlive || !e->isGrounded || e->IsDestroyed() || e->isNeutral || e->faction == side) continue;
        const glm::vec3 at = e->CenterPosition();
        ScreenState::Threat t;
        t.seenAt = at;
        t.distance = glm::length(game::Manager::Vector2D(at - eye));
        t.rise = at.y - eye.y;
        s.pick.Offer(t);
        if (isListed) s.threats.push_back(t);
    }
}

void ScreenReader::Sight(ScreenState::Threat& t, bool isBearingWanted) {
    if (t.isSighted) return;
    const game::Manager* m = game::Manager::m.Get();
    const game::ThirdPersonCamera* rig = m ? m->thirdPersonCamera.Get() : nullptr;
    const engine::Camera* camera = rig ? rig->mainCam.Get() : nullptr;
    // Threats are read only while there is a view.
    if (!camera) return;
    t.isSighted = true;
    const glm::vec3 v = camera->WorldToViewportPoint(t.seenAt);
    t.isOnScreen = v.z > 0.f && v.x >= 0.f && v.x <= 1.f && v.y >= 0.f && v.y <= 1.f;
    t.viewport = glm::vec2(v.x, v.y);
    // One in view is aimed at by where it stands on the screen.
    if (!isBearingWanted && t.isOnScreen) return;
    const engine::Node& view = camera->GetNode();
    t.bearing = SignedTurn(view.Forward(), t.seenAt - view.Position());
}

float ScreenReader::Elevation() {
    const game::Manager* m = game::Manager::m.Get();
    const game::ThirdPersonCamera* rig = m ? m->thirdPersonCamera.Get() : nullptr;
    return rig && rig->mainCam.Get() ? rig->Elevation() : 0.f;
}

} // namespace bot
