/*
 * Polls the tank's hull points in a routine started by OnCreate and keeps the panel open for a
 * while after a change, by comparing the clock with startTime and duration. lastHp is the value a
 * change is measured against; shownHp only tracks what the text says. The two animation callbacks
 * work as a pair, the first marking the clip whose end the second acts on.
 */
#include "game/screens/CanvasSideHullNotify.h"

#include "engine/core/Clock.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/UiHandlers.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextFormat.h"
#include "game/core/manager/Manager.h"
#include "game/core/units/Entity.h"
#include "game/player/Tank.h"
#include "game/screens/CanvasEntity.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CanvasSideHullNotify, [](CanvasSideHullNotify& c, FieldReader& f) {
    f("content", c.content)("window", c.window)("iconText", c.iconText)("slider", c.slider);
    f("sliderFill", c.sliderFill);
});

static const bool kHandlersRegistered = engine::UiHandlers::Register("CanvasSideHullNotify.HasAnimGoneBack",
                                                                     &CanvasSideHullNotify::HasAnimGoneBack);

void CanvasSideHullNotify::OnCreate() {
    (void)kHandlersRegistered;
    entity = CanvasEntity::AttachScreen(*this, [this](bool flag) { Set(flag); });
    // Side panels stay active when hidden; their routines run for the whole run.
    if (CanvasEntity* e = entity.Get()) {
        e->keepActiveAfterAnimEnd = true;
        e->onAnimEnd = [this] { OnAnimEnd(); };
    }
    StartRoutine(Periodic());
}

void CanvasSideHullNotify::SetInitialHp(float curHp) {
    // Without this, a level begun below full hull could differ from the older lastHp and open the
    // panel at the first poll.
    lastHp = curHp;
}

engine::Routine CanvasSideHullNotify::Periodic() {
    for (;;) {
        if (!Manager::IsGame()) {
            Set(false);
        } else {
            const auto now = static_cast<float>(engine::Clock::Time());
            const Tank* tank = Manager::tank.Get();
            const Entity* hull = tank ? tank->entity.Get() : nullptr;
            if (hull && hull->curHp != lastHp) {
                // Updated even when no period starts, so the same change is not met again at the
                // next poll.
                lastHp = hull->curHp;
                // The hit that destroys the tank, and a repair back to full, start no new period.
                if (hull->isAlive && lastHp != static_cast<float>(hull->maxHp)) {
                    // A further hit restarts the period: hits noticed at 10 s and 13 s keep the
                    // panel up until 19 s.
                    startTime = now;
                    duration = kShowFor;
                }
            }
            // Called at each poll, so an opening that was refused is tried again while the period
            // lasts. Before any change duration is 0 and the panel stays hidden.
            Set(now - startTime < duration);
            // With no tank, the last known points stay on the panel.
            const float hp = hull ? hull->curHp : lastHp;
            // Written only when it changes: a tick that changes nothing makes no new text.
            if (engine::Text* text = iconText.Get(); text && !(hp == shownHp)) {
                text->SetText(engine::TextFormat::OneDecimal(hp));
                shownHp = hp;
            }
            // The scale is 100 points: 50 gives 0.5 and a colour halfway from red to green, and
            // from 100 up the clamp keeps it green.
            const float value = hp / 100.f;
            if (engine::Slider* bar = slider.Get()) bar->SetValueWithoutNotify(value);
            if (engine::Image* fill = sliderFill.Get())
                fill->SetColor(engine::math::Lerp(glm::vec4(1.f, 0.f, 0.f, 1.f),
                                                  glm::vec4(0.f, 1.f, 0.f, 1.f),
                                                  engine::math::Clamp01(value)));
        }
        co_await engine::Seconds(kInterval);
    }
}

void CanvasSideHullNotify::Set(bool flag) {
    if (flag && !Manager::CanShowNormalCanvas()) return;
    if (CanvasEntity* e = entity.Get()) e->Activate(flag);
}

void CanvasSideHullNotify::HasAnimGoneBack() {
    hasAnimGoneBack = true;
}

void CanvasSideHullNotify::OnAnimEnd() {
    // An end counts only if HasAnimGoneBack came before it; the flag is cleared either way, so one
    // event serves one end.
    if (hasAnimGoneBack) isActive = false;
    hasAnimGoneBack = false;
}

} // namespace game
