/*
 * Follows one finger per stick and draws the stick beneath it. OnUpdate goes through the frame's
 * touches, catches one that begins on this pad and keeps the tracking fields in step with it;
 * OnGui turns those fields into two fading drawings. Touches are measured from the bottom left and
 * GUI rectangles from the top left, so heights are flipped between them. OnCreate scales the
 * drawings and the touch area and resets the tracking.
 */
#include "game/player/Pad.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/render/Texture.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldReader.h"
#include "engine/ui/Gui.h"
#include "engine/ui/GuiLayer.h"
#include "engine/ui/GuiTexture.h"
#include "game/core/manager/Manager.h"

namespace game {

void ReadFields(PadAnchor& a, engine::FieldReader& f) {
    std::string texture;
    f("rect", a.rect)("texture", texture)("maxAlpha", a.maxAlpha);
    f.Color("color", a.color);
    // Without a texture name the pointer stays null, and OnGui skips that drawing.
    if (!texture.empty()) a.texture = engine::Texture::Load(texture);
}

IRONHULL_REGISTER_COMPONENT(Pad, [](Pad& c, FieldReader& f) {
    f("gui", c.gui)("go", c.go)("anchor", c.anchor)("anchor2", c.anchor2)("size", c.size);
});

namespace {

// The sizes in data are for narrow screens; from this width on they double.
constexpr int kWideScreen = 960;
constexpr float kKnobTravel = 30.f;
// Opacity per second, in and out.
constexpr float kFadeRate = 4.f;

bool CanControl() {
    const Manager* m = Manager::m.Get();
    return m && m->CanControl();
}

// A followed touch in any other phase counts as lifted and makes OnUpdate let go.
bool IsDown(engine::TouchPhase phase) {
    return phase == engine::TouchPhase::Began || phase == engine::TouchPhase::Moved ||
           phase == engine::TouchPhase::Stationary;
}

// The rectangle's top-left corner for its centre at a point given from the bottom left.
void CentreOn(PadAnchor& a, glm::vec2 bottomLeftPoint) {
    const float screenHeight = static_cast<float>(engine::Screen::Height());
    a.rect.x = bottomLeftPoint.x - a.rect.z * 0.5f;
    // On a screen 600 pixels high, a touch at height 100 with a drawing 60 high gives 600 - 100 -
    // 30 = 470, so the drawing spans 470 to 530 around 500.
    a.rect.y = screenHeight - bottomLeftPoint.y - a.rect.w * 0.5f;
}

} // namespace

float Pad::ScaleFactor() {
    return engine::Screen::Width() >= kWideScreen ? 2.f : 1.f;
}

float Pad::KnobTravel() {
    return kKnobTravel * ScaleFactor();
}

void Pad::OnCreate() {
    if (Manager* m = Manager::m.Get()) m->dpad = this;
    const float factor = ScaleFactor();
    if (engine::GuiTexture* area = gui.Get()) area->SetPixelRect(area->PixelRect() * factor);
    for (PadAnchor* a : {&anchor, &anchor2}) {
        a->rect.z = size.x * factor;
        a->rect.w = size.y * factor;
    }
    fingerId = -1;
    isActive = false;
    latching = false;
}

bool Pad::IsOnThisPad(glm::vec2 screenPoint) const {
    const Manager* m = Manager::m.Get();
    const engine::GuiLayer* layer = m ? m->UILayer.Get() : nullptr;
    const engine::Object* self = go.Get();
    if (!layer || !self) return false;
    // A touch on no GUI texture at all is on no pad.
    const engine::Object* hit = layer->HitTest(screenPoint);
    // Objects are compared by name, so a hit on another object with the same name also counts as
    // this pad.
    return hit && hit->Name() == self->Name();
}

// Both positions are left as they were, so GetDirection still returns the last offset after the
// finger lifts; `isActive` tells whether it is current.
void Pad::LetGo() {
    fingerId = -1;
    isActive = false;
    latching = false;
}

void Pad::OnUpdate() {
    latching = false;
    bool isFollowedSeen = false;
    for (const engine::Touch& t : engine::Input::Touches()) {
        touch = t;
        if (fingerId < 0 && t.phase == engine::TouchPhase::Began && CanControl() && IsOnThisPad(t.position)) {
            fingerId = t.fingerId;
            initialTouchPos = t.position;
            CentreOn(anchor, initialTouchPos);
            CentreOn(anchor2, initialTouchPos);
        }
        // A touch caught just above passes this test at once, so the stick is active from its
        // first frame.
        if (fingerId >= 0 && t.fingerId == fingerId) {
            isFollowedSeen = true;
            latching = true;
            position = t.position;
            if (IsDown(t.phase))
                isActive = true;
            else
                LetGo();
            break;
        }
    }
    // A touch can drop out of the list without a final phase. Without this the pad would hold on
    // to a dead finger id and catch no new touch.
    if (fingerId >= 0 && !isFollowedSeen) LetGo();
}

void Pad::OnGui() {
    const bool canControl = CanControl();
    if (anchor.alpha > 0.f && canControl && anchor.texture) {
        engine::Gui::SetColor(glm::vec4(glm::vec3(anchor.color), anchor.alpha));
        engine::Gui::DrawTexture(anchor.rect, anchor.texture, engine::Gui::ScaleMode::ScaleToFit);
    }

    // A frame of 0.1 seconds moves the opacity by 0.4, so a full fade from 0 to 1 takes a quarter
    // of a second.
    const float step = engine::Clock::DeltaTime() * kFadeRate * (latching ? 1.f : -1.f);
    // The upper bound is kept at 0 or more because std::clamp is undefined when its bounds are
    // crossed.
    for (PadAnchor* a : {&anchor, &anchor2})
        a->alpha = std::clamp(a->alpha + step, 0.f, std::max(a->maxAlpha, 0.f));

    if (latching) {
        const float screenHeight = static_cast<float>(engine::Screen::Height());
        const glm::vec2 c(initialTouchPos.x, screenHeight - initialTouchPos.y);
        glm::vec2 p(position.x, screenHeight - position.y);
        const float travel = KnobTravel();
        const float reach = glm::distance(c, p);
        // With a travel of 30, a finger 50 pixels to the right puts the knob 30 to the right. The
        // division is reached only when the distance is at least the travel, so it cannot be by
        // zero.
        if (reach >= travel) p = c + (p - c) / reach * travel;
        anchor2.rect.x = p.x - anchor2.rect.z * 0.5f;
        anchor2.rect.y = p.y - anchor2.rect.w * 0.5f;
    }

    engine::Gui::SetColor(glm::vec4(glm::vec3(anchor2.color), anchor2.alpha));
    if (anchor.alpha > 0.f && canControl && anchor2.texture)
        engine::Gui::DrawTexture(anchor2.rect, anchor2.texture, engine::Gui::ScaleMode::ScaleToFit);
    // The colour is the next GUI drawer's too: the scope frame draws its border without setting one.
    engine::Gui::SetColor(glm::vec4(1.f));
    engine::Gui::ResetMatrix();
}

} // namespace game
