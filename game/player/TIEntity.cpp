#include "game/player/TIEntity.h"

#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/units/Entity.h"
#include "game/core/util/Drawn.h"
#include "game/player/TIManager.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(TIEntity, [](TIEntity& c, FieldReader& f) {
    f("goPriority", c.goPriority)("zoomInScale", c.zoomInScale)("zoomInSpeed", c.zoomInSpeed);
});

void TIEntity::OnCreate() {
    if (engine::Node* quad = GetNode().GetChild(0)) {
        plane = quad;
        render = quad->GetObject().GetComponent<engine::MeshRenderer>();
        initialPlaneScale = quad->LocalScale();
        initialPlaneRotation = quad->LocalRotation();
    }
    if (engine::Object* ring = goPriority.Get()) {
        tPriority = &ring->GetNode();
        ring->SetActive(false);
    }
}

void TIEntity::Set(bool flag) {
    GetObject().SetActive(flag);
    if (!flag) {
        TIManager::Remove(this);
        return;
    }
    if (engine::Node* quad = plane.Get()) {
        quad->SetLocalScale(quad->LocalScale() * static_cast<float>(zoomInScale));
        isZoomSettled = false;
    }
    // Its place is only seen (see StepMarker), and taken again on every drawn frame.
    if (IsDrawn()) UpdatePosition();
    TIManager::Add(this);
}

void TIEntity::Recycle() {
    if (engine::Node* quad = plane.Get()) {
        quad->SetLocalScale(initialPlaneScale);
        quad->SetLocalRotation(initialPlaneRotation);
        isZoomSettled = false;
    }
    SetPriority(false);
    holder.Reset();
    entity.Reset();
}

void TIEntity::SetPriority(bool flag) {
    isNearTarget = flag;
    if (engine::Object* ring = goPriority.Get()) ring->SetActive(flag);
}

void TIEntity::UpdatePosition() {
    const engine::Node* followed = holder.Get();
    const engine::Camera* from = TIManager::camPerspective.Get();
    const engine::Camera* overlay = TIManager::camOrthographic.Get();
    if (!followed || !from || !overlay) return;
    screenPosPure = from->WorldToViewportPoint(followed->Position());
    GetNode().SetPosition(overlay->ViewportToWorldPoint(screenPosPure));
}

void TIEntity::OnLateUpdate() {
    // Undrawn and shrunk back, as nearly every marker of a headless run is frame after frame, it only
    // has to see that its holder is still there.
    if (isZoomSettled && engine::Clock::DeltaTime() == zoomSettledDt && !IsDrawn()) {
        if (!holder) Set(false);
        return;
    }
    StepMarker();
}

void TIEntity::StepMarker() {
    const float dt = engine::Clock::DeltaTime();
    // Where the marker stands and how it spins is only seen, and nothing reads it. The place is taken
    // afresh every frame, so the first drawn frame shows it right; the zoom-in still shrinks, as every
    // showing grows it.
    const bool isDrawn = IsDrawn();
    if (isDrawn) UpdatePosition();
    const bool isAtRest = isZoomSettled && dt == zoomSettledDt;
    if (engine::Node* quad = isAtRest && !isDrawn ? nullptr : plane.Get()) {
        // Once shrunk back it holds still: not written again, as a write marks the quad's pose anew.
        // The step is worked out from the scale and the frame time alone, so a scale it left as it
        // was stays so for as long as the frame time does.
        if (!isAtRest) {
            glm::vec3 scale = quad->LocalScale();
            scale += (initialPlaneScale - scale) * dt * static_cast<float>(zoomInSpeed);
            if (glm::dot(scale, scale) < glm::dot(initialPlaneScale, initialPlaneScale))
                scale = initialPlaneScale;
            isZoomSettled = scale == quad->LocalScale();
            zoomSettledDt = dt;
            if (!isZoomSettled) quad->SetLocalScale(scale);
        }
        if (isDrawn && type == TIOnscreenType::Avoid) quad->Rotate(glm::vec3(0.f, 0.f, 1.f), kAvoidSpin * dt);
    }
    if (isDrawn && isNearTarget)
        if (engine::Node* ring = tPriority.Get()) ring->Rotate(glm::vec3(0.f, 0.f, 1.f), kPrioritySpin * dt);
    if (!holder) Set(false);
}

int TIEntity::AngleFromUser() const {
    const Entity* owner = entity.Get();
    if (!owner) return 0;
    return TIManager::CameraTurnTo(*owner) + 180;
}

} // namespace game
