/*
 * Ties pooled radar arrows to units and drives the side panel from them. The Periodic routine,
 * four times a second, counts the units, shows or hides the panel, updates text and bar and
 * chooses the near and far arrows; OnUpdate turns those two every frame. Units enter through Add
 * and leave through Remove or, after a scene load, RemoveAll, both of which use Release to empty
 * the near, far and nearList choices too. Scans of tracked units stop at listReach, and
 * OperatorWarning compares loadCount to notice that its level has ended.
 */
#include "game/screens/CanvasSideWarning.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/UiHandlers.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/manager/Manager.h"
#include "game/core/pools/PoolManager.h"
#include "game/core/scene/Operator.h"
#include "game/core/units/Entity.h"
#include "game/player/SideWarningArrow.h"
#include "game/screens/CanvasEntity.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CanvasSideWarning, [](CanvasSideWarning& c, FieldReader& f) {
    f("content", c.content)("window", c.window)("radar", c.radar)("iconText", c.iconText);
    f("slider", c.slider)("sliderFill", c.sliderFill);
});

static const bool kHandlersRegistered =
    engine::UiHandlers::Register("CanvasSideWarning.HasAnimGoneBack", &CanvasSideWarning::HasAnimGoneBack);

namespace {

// nearList is static and outlives any one panel. The comma expression makes the call a bool
// initializer, so it runs during static initialization.
const bool kStaticsRegistered = (engine::Statics::OnReset([] { CanvasSideWarning::nearList.Reset(); }), true);

const glm::vec4 kGreen(0.f, 1.f, 0.f, 1.f);
const glm::vec4 kRed(1.f, 0.f, 0.f, 1.f);

} // namespace

void CanvasSideWarning::OnCreate() {
    (void)kHandlersRegistered;
    (void)kStaticsRegistered;
    entity = CanvasEntity::AttachScreen(*this, [this](bool flag) { Set(flag); });
    // Side panels stay active when hidden; their routines run for the whole run.
    if (CanvasEntity* e = entity.Get()) {
        e->keepActiveAfterAnimEnd = true;
        e->onAnimEnd = [this] { OnAnimEnd(); };
    }
    for (engine::Ref<SideWarningArrow>& slot : list)
        slot.Reset();
    StartRoutine(Periodic());
    engine::World::SubscribeAfterLoad(this, [this] {
        // The count goes up before the arrows go, so a waiting OperatorWarning sees at its next
        // check that its level is over.
        ++loadCount;
        RemoveAll();
    });
}

void CanvasSideWarning::Add(Entity* unit) {
    if (!unit) return;
    engine::Node* holder = radar.Get();
    PoolManager* pools = Manager::pool.Get();
    if (!holder || !pools) return;
    engine::Object* made =
        pools->Get(Pool::SideWarningArrow).Spawn(holder->Position(), engine::math::Identity());
    if (!made) return;
    made->GetNode().SetParent(holder);
    made->GetNode().SetLocalPosition(glm::vec3(0.f));
    // Frees the unit's old slot before the search below: that keeps one arrow per unit, and lets a
    // tracked unit be added again even when all slots are taken.
    Remove(unit);
    SideWarningArrow* arrow = Manager::ComponentOf<SideWarningArrow>(made);
    auto free =
        std::find_if(list.begin(), list.end(), [](const engine::Ref<SideWarningArrow>& s) { return !s; });
    if (!arrow || free == list.end()) {
        // Nowhere to keep it: the unit goes untracked and the arrow must not stay behind.
        engine::World::Destroy(made);
        return;
    }
    *free = arrow;
    // The first free slot is at most listReach, as the slots above are empty. With a reach of 3,
    // filling slot 3 raises it to 4, while refilling slot 1 leaves it at 3.
    listReach = std::max(listReach, static_cast<int>(free - list.begin()) + 1);
    arrow->Init(unit, made, &made->GetNode());
    TurnNearAndFar();
}

// Arrows whose unit is gone are skipped, so a null unit matches nothing. The first match ends the
// scan because Add keeps one arrow per unit.
void CanvasSideWarning::Remove(Entity* unit) {
    for (int i = 0; i < listReach; ++i) {
        engine::Ref<SideWarningArrow>& slot = list[static_cast<size_t>(i)];
        SideWarningArrow* arrow = slot.Get();
        if (!arrow || !arrow->entity || arrow->entity.Get() != unit) continue;
        Release(slot);
        return;
    }
}

void CanvasSideWarning::RemoveAll() {
    for (int i = 0; i < listReach; ++i)
        Release(list[static_cast<size_t>(i)]);
    listReach = 0;
}

void CanvasSideWarning::Release(engine::Ref<SideWarningArrow>& slot) {
    SideWarningArrow* arrow = slot.Get();
    slot.Reset();
    if (!arrow) return;
    // The arrow goes back to its pool and stays whole: the choices made of it must read empty, as
    // they would of an arrow that is gone.
    if (near.Get() == arrow) near.Reset();
    if (far.Get() == arrow) far.Reset();
    if (nearList.Get() == arrow) nearList.Reset();
    arrow->Destroy();
}

// The slot must lie in 0 to kSlots - 1, as the array access is unchecked. Callers use this before
// following the arrow or its unit.
bool CanvasSideWarning::Counts(int slot) const {
    const SideWarningArrow* arrow = list[static_cast<size_t>(slot)].Get();
    return arrow && arrow->entity;
}

int CanvasSideWarning::Count() const {
    int n = 0;
    for (int i = 0; i < listReach; ++i)
        if (Counts(i)) ++n;
    return n;
}

// Compares distanceToTarget, a squared distance (Periodic takes its root), which gives the same
// order. Ties keep the lower slot. Slot 0 also stands for no unit, so callers must check what it
// holds.
int CanvasSideWarning::ChooseSlot(bool nearest) const {
    int chosen = -1;
    for (int i = 0; i < listReach; ++i) {
        if (!Counts(i)) continue;
        if (chosen < 0) {
            chosen = i;
            continue;
        }
        const float d = list[static_cast<size_t>(i)]->entity->distanceToTarget;
        const float best = list[static_cast<size_t>(chosen)]->entity->distanceToTarget;
        if (nearest ? d < best : d > best) chosen = i;
    }
    return chosen < 0 ? 0 : chosen;
}

engine::Routine CanvasSideWarning::Periodic() {
    for (;;) {
        if (!Manager::IsGame()) {
            Set(false);
        } else {
            const int count = Count();
            // With the player dead the panel hides, but the text, bar and arrows below are still
            // updated.
            Set(Manager::IsUserAlive() && count > 0);
            // Written only when it changes: a tick that changes nothing makes no new text.
            if (engine::Text* text = iconText.Get(); text && count != shownCount) {
                text->SetText(std::to_string(count));
                shownCount = count;
            }
            // Nothing below moves a unit or fills a slot: the nearest stays the nearest.
            const auto nearest = static_cast<size_t>(ChooseSlot(true));
            nearList = list[nearest];
            if (const SideWarningArrow* arrow = nearList.Get(); arrow && arrow->entity) {
                const float distance = std::sqrt(arrow->entity->distanceToTarget);
                // A distanceToTarget of 62500 gives a distance of 250 and (500 - 250) / 100 / 5 =
                // 0.5, midway between green and red; a distance of 0 gives 1.
                const float value = (kBarRange - std::min(kBarRange, distance)) / 100.f / 5.f;
                if (engine::Slider* bar = slider.Get()) bar->SetValueWithoutNotify(value);
                if (engine::Image* fill = sliderFill.Get())
                    fill->SetColor(engine::math::Lerp(kGreen, kRed, value));
            }
            // Every arrow goes off before the chosen two go on, so one that lost its place does
            // not stay on. With a single unit both choices are the same arrow.
            for (int i = 0; i < listReach; ++i)
                if (SideWarningArrow* arrow = list[static_cast<size_t>(i)].Get()) arrow->Set(false);
            near = list[nearest];
            far = list[static_cast<size_t>(ChooseSlot(false))];
            if (SideWarningArrow* arrow = near.Get(); arrow && arrow->entity) arrow->Set(true);
            if (SideWarningArrow* arrow = far.Get(); arrow && arrow->entity) arrow->Set(true);
            TurnNearAndFar();
        }
        co_await engine::Seconds(kInterval);
    }
}

void CanvasSideWarning::OnUpdate() {
    TurnNearAndFar();
}

void CanvasSideWarning::TurnNearAndFar() {
    if (SideWarningArrow* arrow = near.Get(); arrow && arrow->entity) arrow->Process();
    if (SideWarningArrow* arrow = far.Get(); arrow && arrow->entity) arrow->Process();
}

// A refused show returns before lastFlag changes, so the later show that succeeds still counts as
// an appearance and starts the warning. Repeated shows while lastFlag is true start none.
void CanvasSideWarning::Set(bool flag) {
    if (flag && !Manager::CanShowNormalCanvas()) return;
    if (CanvasEntity* e = entity.Get()) e->Activate(flag);
    if (flag && !lastFlag) StartRoutine(OperatorWarning(loadCount));
    lastFlag = flag;
}

engine::Routine CanvasSideWarning::OperatorWarning(int loadCountAtStart) {
    // The panel outlives the level: a warning meant for a level that has ended must not sound in the
    // next scene, nor make an operator there.
    for (;;) {
        if (loadCount != loadCountAtStart) co_return;
        const Operator* voice = Manager::m_operator.Get();
        const engine::AudioSource* source = voice ? voice->aud.Get() : nullptr;
        if (!source || !source->IsPlaying()) break;
        co_await engine::Seconds(1.f);
    }
    co_await engine::Seconds(0.25f);
    // The level may also have ended during the quarter second just waited.
    if (loadCount != loadCountAtStart) co_return;
    if (Operator* voice = Manager::GetOperator()) voice->Warning();
}

bool CanvasSideWarning::HasNearTarget() {
    return static_cast<bool>(nearList);
}

bool CanvasSideWarning::IsListOverlap(int clientIndex, int angleLimit) const {
    if (clientIndex < 0 || clientIndex >= kSlots || !Counts(clientIndex)) return false;
    const int mine = std::abs(list[static_cast<size_t>(clientIndex)]->AngleFromUser());
    for (int i = 0; i < listReach; ++i) {
        if (i == clientIndex || !Counts(i)) continue;
        // Signs are dropped, so angles of 30 and -35 count as 5 apart: an overlap for a limit of
        // 10, but not for a limit of 5.
        if (std::abs(std::abs(list[static_cast<size_t>(i)]->AngleFromUser()) - mine) < angleLimit)
            return true;
    }
    return false;
}

void CanvasSideWarning::HasAnimGoneBack() {
    hasAnimGoneBack = true;
}

// isActive is cleared only if HasAnimGoneBack was called since the last animation end; the flag is
// used up either way.
void CanvasSideWarning::OnAnimEnd() {
    if (hasAnimGoneBack) isActive = false;
    hasAnimGoneBack = false;
}

} // namespace game
