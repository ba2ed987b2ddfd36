/*
 * Runs level select: enables the start button while a level is chosen, keeps the scroll thumb in
 * step with the grid and loads the chosen scene. The choice is the static sceneNameSet, which
 * CanvasLevelButton writes when a button's selection changes; OnUpdate reads it for the start
 * button and LoadScene builds the scene name from it.
 */
#include "game/screens/CanvasLevel.h"

#include <algorithm>

#include "engine/core/Statics.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/UiHandlers.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/VerticalList.h"
#include "game/core/manager/Manager.h"
#include "game/screens/CanvasEntity.h"
#include "game/screens/CanvasMenu.h"
#include "game/screens/CustomCursor.h"
#include "game/screens/ScreenToggle.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CanvasLevel, [](CanvasLevel& c, FieldReader& f) {
    f("start", c.start)("list", c.list)("scrollThumb", c.scrollThumb);
});

namespace {
using engine::UiHandlers;
const bool kRegistered =
    UiHandlers::Register("CanvasLevel.ToggleCanvasMenu", &CanvasLevel::ToggleCanvasMenu) &&
    UiHandlers::Register("CanvasLevel.LoadScene", &CanvasLevel::LoadScene) &&
    (engine::Statics::OnReset([] { CanvasLevel::sceneNameSet.reset(); }), true);
} // namespace

void CanvasLevel::OnCreate() {
    (void)kRegistered;
    entity = CanvasEntity::AttachScreen(*this, [this](bool flag) { Set(flag); });
}

void CanvasLevel::OnUpdate() {
    if (engine::CanvasGroup* g = start.Get()) {
        g->interactable = sceneNameSet.has_value();
        g->alpha = g->interactable ? 1.f : kStartDimmedAlpha;
    }
    const engine::VerticalList* grid = list.Get();
    engine::RectTransform* thumb = scrollThumb.Get();
    const engine::Node* trackNode = thumb ? thumb->GetNode().Parent() : nullptr;
    const engine::RectTransform* track =
        trackNode ? trackNode->GetObject().GetComponent<engine::RectTransform>() : nullptr;
    // Without a thumb there is no track either, so testing the track covers both. The height test
    // keeps the division below away from zero.
    if (!grid || !track || grid->ContentHeight() <= 0.f) return;
    // The thumb is to the track what the view is to the rows, and moves with the scroll.
    const float trackHeight = track->LaidOutSize().y;
    // Rows 2000 high in a view of 500 on a track of 400 give 0.25 and a thumb 100 high; halfway
    // through the scroll its y is -(400 - 100) * 0.5 = -150. The cap at 1 keeps the thumb within
    // the track when the view is taller than the rows.
    const float shown = std::min(1.f, grid->ViewHeight() / grid->ContentHeight());
    const float height = trackHeight * shown;
    const float travel = grid->MaxScroll() > 0.f ? grid->Scroll() / grid->MaxScroll() : 0.f;
    thumb->sizeDelta.y = height;
    thumb->anchoredPosition.y = -(trackHeight - height) * travel;
}

void CanvasLevel::Set(bool flag) {
    if (flag && !Manager::CanShowNormalCanvas()) return;
    if (CanvasEntity* e = entity.Get()) e->Activate(flag);
}

void CanvasLevel::ToggleCanvasMenu() {
    Set(false);
    if (Manager::IsMenu()) ToggleScreen(Manager::GetCanvasMenu());
}

void CanvasLevel::LoadScene(float delay) {
    if (!sceneNameSet) return;
    Manager::GetCustomCursor();
    // With "7" selected this asks for the scene "Level - 7".
    if (Manager* manager = Manager::m.Get()) manager->LoadScene("Level - " + *sceneNameSet, 1, delay);
    Set(false);
}

} // namespace game
