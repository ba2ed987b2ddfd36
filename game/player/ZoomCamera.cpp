#include "game/player/ZoomCamera.h"

#include <algorithm>
#include <span>

#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "engine/platform/Screen.h"
#include "engine/render/Texture.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldReader.h"
#include "engine/ui/Gui.h"
#include "game/core/manager/Manager.h"
#include "game/core/units/Entity.h"
#include "game/core/util/Drawn.h"
#include "game/player/ThirdPersonCamera.h"
#include "game/screens/CanvasPlay.h"

namespace game {

namespace {
void ReadTexture(engine::FieldReader& f, const char* field, std::shared_ptr<engine::Texture>& out) {
    std::string path;
    f(field, path);
    if (!path.empty()) out = engine::Texture::Load(path);
}
} // namespace

IRONHULL_REGISTER_COMPONENT(ZoomCamera, [](ZoomCamera& c, FieldReader& f) {
    f("cam", c.cam)("showSpeed", c.showSpeed)("bgBorderPercent", c.bgBorderPercent);
    ReadTexture(f, "bg", c.bg);
    ReadTexture(f, "bg2", c.bg2);
    ReadTexture(f, "flare", c.flare);
    // The border's width is the screen width divided by it.
    if (!f.Failed() && c.bgBorderPercent <= 0) f.Fail("bgBorderPercent must be above 0");
});

void ZoomCamera::OnCreate() {
    if (engine::Camera* c = cam.Get()) {
        initialViewRect = c->rect;
        c->rect = glm::vec4(initialViewRect.x, initialViewRect.y, initialViewRect.z, 0.f);
    }
    minViewHeight = 0.0025f;
    StartRoutine(CheckRoutine());
}

bool ZoomCamera::HasTargetAhead() {
    const Manager* m = Manager::m.Get();
    if (!m || !m->CanControl()) return false;
    const ThirdPersonCamera* rig = m->thirdPersonCamera.Get();
    if (!rig || !rig->t) return false;
    const Entity* user = m->user.Get();
    if (!user) return false;
    // Any target in the cone will do, not only the nearest of them: the first one found ends the
    // search. The cone is the one the nearest-target search asks of each unit, seen from the player's
    // root along the flat heading.
    const glm::vec3 heading = Manager::Vector2D(rig->t->Forward());
    const glm::vec3 from = user->t->Position();
    const std::span<const engine::Ref<Entity>> slots = m->UsedEntitySlots();
    for (int i = 0; i < static_cast<int>(slots.size()); ++i) {
        if (!m->IsTargetEligibleAll(i, user)) continue;
        glm::vec3 toCenter = slots[static_cast<size_t>(i)]->CenterPosition() - from;
        toCenter.y = 0.f;
        if (Manager::UnsignedAngle(heading, toCenter) < static_cast<float>(kLockAngle)) return true;
    }
    return false;
}

engine::Routine ZoomCamera::CheckRoutine() {
    co_await engine::Seconds(kCheckInterval);
    for (;;) {
        isActive = HasTargetAhead();
        co_await engine::Seconds(kCheckInterval);
    }
}

void ZoomCamera::OnUpdate() {
    engine::Camera* c = cam.Get();
    if (!c) return;
    const glm::vec4& i = initialViewRect;
    glm::vec4 r = c->rect;
    const float step = engine::Clock::DeltaTime() * showSpeed;
    if (isActive) {
        r.y = std::max(r.y + (i.y - r.y) * step, i.y);
        r.w = std::min(r.w + (i.w - r.w) * step, i.w);
    } else {
        r.y += (i.y + i.w * 0.5f - r.y) * step;
        r.w = std::max(r.w + (minViewHeight - r.w) * step, minViewHeight);
    }
    c->rect = r;
    c->SetEnabled(r.w > 2.f * minViewHeight);
}

void ZoomCamera::OnGui() {
    const engine::Camera* c = cam.Get();
    if (!c || !c->Enabled()) return;
    // The flare flickers by a draw of its own every frame, drawn or not, so that the draws after it
    // come out the same either way; the rest is only seen.
    const glm::vec4 flicker(1.f, 1.f, 1.f, engine::Random::Float(0.65f, 1.1f));
    flareCol = glm::mix(flareCol, flicker, std::min(engine::Clock::DeltaTime() * 15.f, 1.f));
    if (!IsDrawn()) return;
    const glm::vec4 p(c->PixelRect());
    const float screenHeight = static_cast<float>(engine::Screen::Height());
    const float top = screenHeight - (p.y + p.w);

    float b = static_cast<float>(engine::Screen::Width() / bgBorderPercent);
    // A closing scope is thinner than its border would be.
    if (!isActive) b = std::min(b, p.w);
    if (bg) engine::Gui::DrawTexture({p.x - b, top - b, p.z + 2.f * b, p.w + 2.f * b}, bg);

    engine::Gui::SetColor(CanvasPlay::crosshairCol);
    if (bg2) engine::Gui::DrawTexture({p.x, top, p.z, p.w}, bg2);
    engine::Gui::SetColor(flareCol);
    if (flare) engine::Gui::DrawTexture({p.x, top + p.w * 0.5f, p.z, p.w}, flare);
    engine::Gui::SetColor(glm::vec4(1.f));
}

} // namespace game
