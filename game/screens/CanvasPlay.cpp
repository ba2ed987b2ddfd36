/*
 * Drives the HUD: crosshair, hull part colours, warning arrow, strike button, pause and halt.
 * OnCreate saves where the two crosshair corners rest, SplashCrosshair pushes them out and
 * OnUpdate eases them back while canPullbackCrosshair is set. Two animation handlers raise that
 * flag and must run in order, HasAnimGoneBack before InitialAnimDone; hiding the HUD clears it.
 * Hull colours and the arrow are read from the tank and TIManager during OnUpdate, and only while
 * the manager reports a running game.
 */
#include "game/screens/CanvasPlay.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/Clock.h"
#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/UiHandlers.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/manager/Manager.h"
#include "game/core/util/Drawn.h"
#include "game/core/settings/Option.h"
#include "game/core/units/Entity.h"
#include "game/player/Satelite.h"
#include "game/player/TIEntity.h"
#include "game/player/TIManager.h"
#include "game/player/Tank.h"
#include "game/screens/CanvasEntity.h"
#include "game/screens/CanvasPause.h"
#include "game/screens/CustomCursor.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CanvasPlay, [](CanvasPlay& c, FieldReader& f) {
    f("textLevel", c.textLevel)("score", c.score)("level", c.level)("menu", c.menu)("sensi", c.sensi);
    f("crosshairParent", c.crosshairParent)("crosshairBL", c.crosshairBL)("crosshairBR", c.crosshairBR);
    f("baseCenter", c.baseCenter)("satelite", c.satelite);
    f("audSateliteAlarm1", c.audSateliteAlarm1)("audSateliteAlarm2", c.audSateliteAlarm2);
    f("crosshair", c.crosshair)("flare", c.flare)("haltFlare", c.haltFlare)("goWarningArrow",
                                                                            c.goWarningArrow);
});

namespace {
using engine::UiHandlers;
const bool kRegistered =
    UiHandlers::Register("CanvasPlay.ToggleCanvasPause", &CanvasPlay::ToggleCanvasPause) &&
    UiHandlers::Register("CanvasPlay.Halt", &CanvasPlay::Halt) &&
    UiHandlers::Register("CanvasPlay.InitiateSatelite", &CanvasPlay::InitiateSatelite) &&
    UiHandlers::Register("CanvasPlay.InitialAnimDone", &CanvasPlay::InitialAnimDone) &&
    UiHandlers::Register("CanvasPlay.HasAnimGoneBack", &CanvasPlay::HasAnimGoneBack) &&
    (engine::Statics::OnReset([] {
         // These two are static, so making a new screen object does not put them back; the reset
         // has to.
         CanvasPlay::crosshairCol = glm::vec4(1.f);
         CanvasPlay::rt.reset();
     }),
     true);

// An empty reference gives a null node, so the crosshair code can test one pointer per corner and
// go on with the other.
engine::Node* NodeOf(const engine::Ref<engine::RectTransform>& rect) {
    engine::RectTransform* r = rect.Get();
    return r ? &r->GetNode() : nullptr;
}
} // namespace

void CanvasPlay::OnCreate() {
    (void)kRegistered;
    entity = CanvasEntity::AttachScreen(*this, [this](bool flag) { Set(flag); });
    // The rest positions have to be read before anything moves the corners, because each pull-back
    // aims at them. Read later, a spread crosshair would become the new rest.
    if (engine::Node* bl = NodeOf(crosshairBL)) crosshairSavedLocalPosBL = bl->LocalPosition();
    if (engine::Node* br = NodeOf(crosshairBR)) crosshairSavedLocalPosBR = br->LocalPosition();
    Manager::GetCustomCursor();
    SetStrikeButtonShown(false);
    Option::AddAudSF(audSateliteAlarm1);
    Option::AddAudSF(audSateliteAlarm2);
    if (engine::Object* arrow = goWarningArrow.Get()) tWarningArrow = &arrow->GetNode();
}

void CanvasPlay::Set(bool flag) {
    if (flag && !Manager::CanShowNormalCanvas()) return;
    if (CanvasEntity* e = entity.Get()) e->Activate(flag);
    // The strike button belongs to one scene's strike: whether the HUD comes up or goes down, a
    // button left from before must not show.
    SetStrikeButtonShown(false);
    if (flag) {
        if (engine::Object* label = level.Get()) label->SetActive(true);
        if (engine::Text* t = textLevel.Get()) t->SetText(engine::World::SceneName());
    } else {
        if (engine::Object* label = level.Get()) label->SetActive(false);
        // From here OnUpdate leaves the corners alone until InitialAnimDone allows the pull-back
        // again.
        canPullbackCrosshair = false;
    }
}

void CanvasPlay::OnUpdate() {
    // At 60 frames a second the fraction is about 0.167, so each frame covers a sixth of the way
    // still left: quick at first, slower near the rest.
    if (canPullbackCrosshair) PullbackCrosshair(engine::Clock::DeltaTime() * 10.f);
    if (Manager::IsGame()) {
        UpdateHullParts();
        UpdateWarningArrow();
    }
    if (const engine::Image* image = crosshair.Get()) crosshairCol = image->Color();
}

void CanvasPlay::PullbackCrosshair(float f) {
    engine::Node* parent = NodeOf(crosshairParent);
    const glm::vec3 origin = parent ? parent->LocalPosition() : glm::vec3(0.f);
    if (engine::Node* bl = NodeOf(crosshairBL)) {
        const glm::vec3 p = bl->LocalPosition();
        // Moves the corner by the fraction f of its distance to the target. From x = -30 towards
        // -10, f = 0.5 gives -20, and f = 1 lands on the target, which SplashCrosshair relies on.
        bl->SetLocalPosition(p + (origin + crosshairSavedLocalPosBL - p) * f);
    }
    if (engine::Node* br = NodeOf(crosshairBR)) {
        const glm::vec3 p = br->LocalPosition();
        br->SetLocalPosition(p + (origin + crosshairSavedLocalPosBR - p) * f);
    }
}

void CanvasPlay::SplashCrosshair(int amount) {
    // Back to rest first, so quick shots never spread the corners beyond one amount.
    PullbackCrosshair(1.f);
    // An amount of 12 shifts the left corner by (-12, -12) and the right one by (12, -12), so the
    // gap between them grows by 24.
    const float a = static_cast<float>(amount);
    if (engine::Node* bl = NodeOf(crosshairBL))
        bl->SetLocalPosition(bl->LocalPosition() + glm::vec3(-a, -a, 0.f));
    if (engine::Node* br = NodeOf(crosshairBR))
        br->SetLocalPosition(br->LocalPosition() + glm::vec3(a, -a, 0.f));
}

void CanvasPlay::ToggleCanvasPause() {
    Manager* manager = Manager::m.Get();
    // Any one of these blocks resuming through this button as well as pausing.
    if (!manager || !Manager::IsUserAlive() || manager->hasEnded || manager->isPauseProhibited) return;
    CanvasPause* pause = Manager::GetCanvasPause();
    const CanvasEntity* pauseEntity = pause ? pause->entity.Get() : nullptr;
    // The opposite of what the pause screen shows now. Without a pause screen this is true, so a
    // pause is asked for.
    const bool wanted = !(pauseEntity && pauseEntity->flag);
    // The pause screen follows what the manager accepted: a refused pause (a fade still on screen)
    // must not put the pause screen over a running game.
    const bool isPaused = manager->Pause(wanted);
    if (pause) pause->Set(isPaused);
}

void CanvasPlay::Halt(bool flag) {
    Tank* tank = Manager::GetTank();
    if (!tank) return;
    // One handler serves press and release: true sets both flags, false clears both.
    tank->isHalt = flag;
    // Held from the HUD: the keyboard must not let go of the brake under the finger.
    tank->isHaltingWithUI = flag;
}

engine::Button* CanvasPlay::GetSateliteButton() const {
    return satelite.Get();
}

void CanvasPlay::InitiateSatelite() {
    Satelite::InitiateSatelite();
}

void CanvasPlay::PlaySateliteSound1() {
    if (engine::AudioSource* a = audSateliteAlarm1.Get()) a->Play();
}

void CanvasPlay::PlaySateliteSound2() {
    if (engine::AudioSource* a = audSateliteAlarm2.Get()) a->Play();
}

void CanvasPlay::InitialAnimDone() {
    // Does nothing unless HasAnimGoneBack ran earlier. Clearing that mark below makes it good for
    // one pass, so the next pull-back permission needs both events again.
    if (!hasAnimGoneBack) return;
    canPullbackCrosshair = true;
    hasAnimGoneBack = false;
}

void CanvasPlay::HasAnimGoneBack() {
    hasAnimGoneBack = true;
}

void CanvasPlay::SetStrikeButtonShown(bool shown) {
    if (engine::Button* b = satelite.Get()) b->GetObject().SetActive(shown);
}

void CanvasPlay::UpdateHullParts() {
    // Only seen, and taken afresh from the hull's lamps every time.
    if (!IsDrawn()) return;
    const Tank* tank = Manager::GetTank();
    if (!tank) return;
    // The template and the tank each bring their own list; only the parts both have are coloured.
    const size_t n = std::min(baseCenter.size(), tank->hpHudMat.size());
    // The index pairs an image with a material, so both lists must name the hull parts in the same
    // order. With 6 images and 4 materials, i runs from 0 to 3 and the last two images keep their
    // colour.
    for (size_t i = 0; i < n; ++i)
        if (engine::Image* part = baseCenter[i].Get())
            if (const engine::Material* mat = tank->hpHudMat[i].get())
                part->SetColor(mat->GetColor("_Color"));
}

void CanvasPlay::UpdateWarningArrow() {
    engine::Object* arrow = goWarningArrow.Get();
    if (!arrow) return;
    const bool isShown = TIManager::HasNearTarget();
    // Comes before the IsDrawn test on purpose of order: the active state is kept up on each call,
    // and only the turning is skipped.
    arrow->SetActive(isShown);
    const TIEntity* near = TIManager::nearList.Get();
    engine::Node* turned = tWarningArrow.Get();
    // Which way it points is only seen, and it is turned afresh from no turn every time.
    if (!isShown || !near || !turned || !IsDrawn()) return;
    // RotateAround adds to the turn already there. From identity an angle of 30 stays 30 on each
    // update; without this line it would grow to 60, then 90. Turning about the arrow's own
    // position leaves it where it is.
    turned->SetLocalRotation(engine::math::Identity());
    turned->RotateAround(turned->Position(), turned->Forward(), static_cast<float>(near->AngleFromUser()));
}

} // namespace game
